#pragma once
// The UDP search for the serial-to-Ethernet modules of IP readers: a four-byte query
// (00 00 00 F6) sent to a broadcast address on the modules' port, and the answers
// (byte 3 = F7, the module's MAC address at bytes 24 to 29) collected for a short while.
//
// The wait runs a nested event loop (the rest of the program, the virtual readers of the
// tests included, keeps running), and ends at the first wait that brings nothing or when
// the search window is over.
#include <QByteArray>
#include <QString>

#include <functional>

namespace ModuleSearch {

inline constexpr quint16 kModulePort = 30718;
inline constexpr int kSearchWindowMs = 2000;
inline constexpr int kReceiveSize = 2048;
inline constexpr int kMacOffset = 24;
inline constexpr int kMacLength = 6;
// Answers taken from one search: far more modules than one network segment holds. The
// answers beyond (a peer that floods the port) are counted, not handed on.
inline constexpr int kMaxAnswers = 256;

// The query datagram.
QByteArray Query();
// An answer is longer than 4 bytes and its byte 3 is F7.
bool IsAnswer(const QByteArray &datagram);
// The MAC text of an answer: bytes 24 to 29 as six pairs of upper-case hex digits joined
// by "-" (00-20-4A-12-34-56). A shorter answer has only what it brought: a missing byte
// counts as 00 (nothing beyond the datagram is ever read).
QString MacText(const QByteArray &datagram);

struct Answer {
    QString address; // the sender, dotted
    QString mac;
    int length = 0; // bytes received
};

enum class Outcome { Done, BindFailed, SendFailed };

struct Request {
    QString broadcast;
    quint16 port = kModulePort;
    int waitMs = 1000;              // one wait (jvUDPTimeOut)
    int windowMs = kSearchWindowMs; // the whole search
};

// Sends the query and hands every accepted answer to `onAnswer`, in arrival order, at most
// kMaxAnswers; `dropped` (when given) counts the answers beyond.
Outcome Run(const Request &request, const std::function<void(const Answer &)> &onAnswer,
            int *dropped = nullptr);

} // namespace ModuleSearch
