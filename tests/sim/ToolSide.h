#pragma once
// The tool's side of a link, as the tests drive the virtual reader: building commands with
// the tool's protection rule and session bookkeeping, and a receive path that follows the
// tool's (reassembly, checks, session value, unprotection, and what it discards).
//
// Bookkeeping mirrored: a command is protected (when protection is on) if P3 != 0 or INS is
// E0, with the session value RX (an E0 replaces RX by the new value); every complete frame
// received, valid or not, advances RX by one (TX = RX) before it is checked; a protected
// answer is deciphered with that advanced value.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "protocol/Cipher.h"

namespace simtest {

class ToolSide {
public:
    explicit ToolSide(const CipherKey &key, bool protect = true, quint32 seed = 7);

    // The frame the tool writes (FD NUM INS P1 P2 P3 DATA CHK, protected when the rule says so).
    QByteArray command(quint8 num, quint8 ins, quint8 p1 = 0, quint8 p2 = 0, quint8 p3 = 0,
                       const QByteArray &data = {});
    // The frame of a send without wait: the session value is S = max(RX, TX), and TX = S + 1
    // after the write, so that commands sent back to back stay one apart.
    QByteArray commandNoWait(quint8 num, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data);
    // Same with P3 = data length.
    QByteArray write(quint8 num, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data)
    {
        return command(num, ins, p1, p2, quint8(data.size()), data);
    }

    // Receive path: takes one piece as a link delivers it.
    void receive(const QByteArray &piece);

    // Frames queued (unstuffed, unprotected, LEN corrected), oldest first.
    std::deque<QByteArray> queue;
    // What the receive path reported: "reception" (not a frame, buffer discarded), "flush"
    // (more bytes than one frame, discarded), "checksum", "sync-reader" (status 0x53),
    // "sync-pc" (protected answer did not decipher).
    QStringList events;
    // Set by every complete frame, as the tool's answer-received flag.
    bool answerReceived = false;

    bool protect = true;
    quint16 rx = 0;
    quint16 tx = 0;
    int pieces = 0; // pieces received
    QByteArray buffer;

    // Convenience: status of a queued answer, its data.
    static quint8 status(const QByteArray &frame);
    static QByteArray data(const QByteArray &frame);

private:
    CipherKey key_;
    SeededRandom random_;
};

} // namespace simtest
