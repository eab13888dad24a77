#pragma once
// Datagrams of the module's UDP port (30718): the search query and its answer, and the
// MAC-addressed command datagrams that carry a reader frame.
//
//   search query   00 00 00 F6
//   search answer  00 00 00 F7, 20 bytes of module information, MAC (bytes 24..29)
//   MAC request    00 00 00 F8, target MAC (4..9), reader frame (10..)
//   MAC reply      00 00 00 F9, own MAC (4..9), the reader's answer frame(s) (10..)
// The reader frame of a request comes in one of two forms: plain (FD NUM INS P1 P2 P3 DATA
// and a check byte that complements the sum of all preceding bytes, no stuffing; P3 is then
// not necessarily the data length) or the codec form (stuffed, codec checksum, possibly
// protected). The two check rules give the same byte, so a frame without bytes >= 0xFA is
// valid in both forms.
#include <QByteArray>
#include <QtGlobal>

namespace sim {

struct ModuleRequest {
    enum class Kind { Ignored, Search, MacCommand };
    Kind kind = Kind::Ignored;
    QByteArray targetMac; // MacCommand
    QByteArray frame;     // MacCommand: the raw reader frame (offset 10 on)
};

ModuleRequest ParseModuleDatagram(const QByteArray &datagram);

// A reader frame taken out of a MAC request.
struct MacFrame {
    bool valid = false; // check byte right (in the form it was recognised in)
    bool codec = false; // recognised as the codec form (stuffed)
    QByteArray frame;   // unstuffed FD NUM INS P1 P2 P3 DATA CHK
};

// Recognises the frame; every byte after P3 but the last is data. Never reads past it.
MacFrame DecodeMacFrame(const QByteArray &raw);

QByteArray SearchAnswer(const QByteArray &mac, quint32 ip);
QByteArray MacReply(const QByteArray &mac, const QByteArray &frames);
// Builds a plain-form request frame (used by tests and the fuzz seeds).
QByteArray PlainMacFrame(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data);

} // namespace sim
