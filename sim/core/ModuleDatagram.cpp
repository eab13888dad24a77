/*
 * Parses and builds the datagrams of the module's UDP port. Requests are recognised by three zero
 * bytes and a type byte. A MAC command is split into its target MAC and reader frame, and the
 * frame is then classified as codec or plain form with its check byte verified. Replies use the
 * same four-byte header and a six-byte MAC field, zero-padded when the given MAC is shorter.
 */
#include "sim/core/ModuleDatagram.h"

#include <QtEndian>

#include "protocol/Codec.h"

namespace sim {

namespace {

constexpr quint8 kSearchQuery = 0xF6;
constexpr quint8 kSearchAnswer = 0xF7;
constexpr quint8 kMacRequest = 0xF8;
constexpr quint8 kMacReply = 0xF9;
constexpr int kHeader = 4;
constexpr int kMacSize = 6;

bool zeroPrefix(const QByteArray &d)
{
    // Precondition: at least three bytes; ParseModuleDatagram checks the size before calling this.
    return d[0] == 0 && d[1] == 0 && d[2] == 0;
}

quint8 complementSum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    // The check byte is the complement of the byte sum modulo 256: FD 01 02 sums to 0x00, giving
    // 0xFF.
    return quint8(~sum);
}

} // namespace

ModuleRequest ParseModuleDatagram(const QByteArray &datagram)
{
    ModuleRequest r;
    if (datagram.size() < kHeader || !zeroPrefix(datagram))
        return r;
    const quint8 type = quint8(datagram[3]);
    if (type == kSearchQuery) {
        r.kind = ModuleRequest::Kind::Search;
    } else if (type == kMacRequest && datagram.size() > kHeader + kMacSize) {
        r.kind = ModuleRequest::Kind::MacCommand;
        r.targetMac = datagram.mid(kHeader, kMacSize);
        r.frame = datagram.mid(kHeader + kMacSize);
    }
    return r;
}

MacFrame DecodeMacFrame(const QByteArray &raw)
{
    MacFrame f;
    // FD NUM INS P1 P2 P3 CHK at least.
    if (raw.size() < 7 || quint8(raw[0]) != kFrameStart)
        return f;
    bool needsStuffing = false;
    // Only a byte at or above the stuffing escape can mark the codec form; without one, the frame
    // is checked as plain.
    for (qsizetype i = 1; i < raw.size() && !needsStuffing; ++i)
        needsStuffing = quint8(raw[i]) >= kStuffEscape;
    if (needsStuffing && IsValidFrame(raw)) {
        const QByteArray body = UnstuffBytes(raw.mid(1));
        // Once unstuffed, the body must still hold NUM INS P1 P2 P3 and a checksum; otherwise the
        // frame falls through to the plain check.
        if (body.size() >= 6) {
            f.valid = true;
            f.codec = true;
            f.frame = QByteArray(1, char(kFrameStart)) + body;
            return f;
        }
    }
    f.frame = raw;
    // The last byte is the check byte, compared with the complemented sum of every preceding byte,
    // FD included.
    f.valid = complementSum(raw.left(raw.size() - 1)) == quint8(raw[raw.size() - 1]);
    return f;
}

QByteArray SearchAnswer(const QByteArray &mac, quint32 ip)
{
    // The answer is a fixed 30 bytes: the header, module information with the address big-endian
    // at bytes 8..11, and the MAC at 24..29; every other byte stays zero.
    QByteArray out(30, '\0');
    out[3] = char(kSearchAnswer);
    // Module information: device type, firmware version, current address.
    out[4] = 0x01;
    out[5] = 0x06;
    qToBigEndian<quint32>(ip, out.data() + 8);
    out.replace(24, kMacSize, mac.left(kMacSize).leftJustified(kMacSize, '\0'));
    return out;
}

QByteArray MacReply(const QByteArray &mac, const QByteArray &frames)
{
    QByteArray out(kHeader, '\0');
    out[3] = char(kMacReply);
    out.append(mac.left(kMacSize).leftJustified(kMacSize, '\0'));
    out.append(frames);
    return out;
}

QByteArray PlainMacFrame(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data)
{
    QByteArray f;
    f.append(char(kFrameStart))
        .append(char(num))
        .append(char(ins))
        .append(char(p1))
        .append(char(p2))
        .append(char(p3));
    f.append(data);
    f.append(char(complementSum(f)));
    return f;
}

} // namespace sim
