#include "protocol/Codec.h"

#include <cstring>

namespace {

inline quint8 at(const QByteArray &bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

quint8 Checksum(const char *body, qsizetype size)
{
    const qsizetype counted = size % 256;
    quint8 sum = 0;
    for (qsizetype i = 0; i < counted; ++i)
        sum = quint8(sum + quint8(body[i]));
    return quint8(2 - sum);
}

// Writes `size` bytes stuffed at `out` (room for twice as many); returns the end.
char *Stuff(const char *bytes, qsizetype size, char *out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b >= kStuffEscape) {
            *out++ = char(kStuffEscape);
            *out++ = char(b - kStuffEscape);
        } else {
            *out++ = char(b);
        }
    }
    return out;
}

// Whether `raw` is exactly EncodeFrame(body): start byte, canonical stuffing, checksum,
// nothing more. Compares on the fly, without building the expected frame.
bool EncodesTo(const char *body, qsizetype size, const char *raw, qsizetype rawSize)
{
    if (rawSize < 1 || quint8(raw[0]) != kFrameStart)
        return false;
    qsizetype pos = 1;
    const auto matches = [&](quint8 v) {
        if (v >= kStuffEscape) {
            if (pos + 2 > rawSize || quint8(raw[pos]) != kStuffEscape || quint8(raw[pos + 1]) != v - kStuffEscape)
                return false;
            pos += 2;
            return true;
        }
        if (pos >= rawSize || quint8(raw[pos]) != v)
            return false;
        ++pos;
        return true;
    };
    for (qsizetype i = 0; i < size; ++i)
        if (!matches(quint8(body[i])))
            return false;
    return matches(Checksum(body, size)) && pos == rawSize;
}

enum class Kind { Answer, Command };

// The unstuffed length of a frame once its header is unstuffed (`out` holds n bytes);
// -1 while the header is not all there.
int FrameLength(Kind kind, const char *out, qsizetype n)
{
    if (kind == Kind::Answer)
        return n > 3 ? quint8(out[3]) + 6 : -1;
    return n > 5 ? 7 + CommandDataLength(quint8(out[2]), quint8(out[3]), quint8(out[5])) : -1;
}

AnswerScan scanFrame(Kind kind, const QByteArray &raw)
{
    AnswerScan scan;
    if (raw.isEmpty())
        return scan;
    if (at(raw, 0) != kFrameStart) {
        scan.state = AnswerScan::State::NotAFrame;
        const qsizetype next = raw.indexOf(char(kFrameStart));
        scan.rawLength = int(next < 0 ? raw.size() : next);
        return scan;
    }

    // The unstuffed frame is never longer than the raw bytes; written through a pointer,
    // the runs of ordinary bytes copied at once.
    QByteArray unstuffed(raw.size(), Qt::Uninitialized);
    char *out = unstuffed.data();
    out[0] = char(kFrameStart);
    qsizetype n = 1;
    int needed = -1;
    const auto cutAt = [&](qsizetype rawLength) {
        scan.state = AnswerScan::State::Invalid;
        scan.truncated = true;
        scan.rawLength = int(rawLength);
        unstuffed.truncate(n);
        scan.frame = unstuffed;
        return scan;
    };
    const auto incomplete = [&](bool splitPair) {
        scan.endsWithEscape = splitPair;
        scan.expectedLength = needed;
        unstuffed.truncate(n);
        scan.frame = unstuffed;
        return scan;
    };
    // The header is at most 6 bytes (FD NUM INS P1 P2 P3) before the length is known.
    constexpr qsizetype kHeader = 6;
    const char *in = raw.constData();
    const qsizetype size = raw.size();
    qsizetype i = 1;
    while (i < size) {
        const quint8 b = quint8(in[i]);
        if (b == kFrameStart)
            // A start byte inside a frame: this frame was cut short, the next one starts here.
            return cutAt(i);
        if (b == kStuffEscape) {
            if (i + 1 >= size)
                return incomplete(true); // the stuffed pair is split: wait for the next piece
            const quint8 low = quint8(in[i + 1]);
            if (low == kFrameStart)
                return cutAt(i + 1);
            out[n++] = char(quint8(b + low));
            i += 2;
        } else {
            // Ordinary bytes up to the next start or escape byte, at most up to the end of
            // the frame (or of its header while the length is not known).
            const qsizetype wanted = needed > 0 ? needed - n : qMax<qsizetype>(1, kHeader - n);
            const char *run = in + i;
            const char *end = in + qMin(size, i + wanted);
            if (const void *start = std::memchr(run, kFrameStart, size_t(end - run)))
                end = static_cast<const char *>(start);
            if (const void *escape = std::memchr(run, kStuffEscape, size_t(end - run)))
                end = static_cast<const char *>(escape);
            std::memcpy(out + n, run, size_t(end - run));
            n += end - run;
            i += end - run;
        }
        if (needed < 0)
            needed = FrameLength(kind, out, n);
        if (needed >= 0 && n >= needed) {
            scan.rawLength = int(i);
            unstuffed.truncate(n);
            scan.frame = unstuffed;
            const bool same = EncodesTo(unstuffed.constData() + 1, n - 2, raw.constData(), i);
            scan.state = same ? AnswerScan::State::Valid : AnswerScan::State::Invalid;
            return scan;
        }
    }
    return incomplete(false);
}

} // namespace

int CommandDataLength(quint8 ins, quint8 p1, quint8 p3)
{
    constexpr quint8 kInsWriteConfig = 0xA9;
    constexpr quint8 kPageIpConfig = 0x03;
    constexpr quint8 kIpConfigP3 = 0x20;
    constexpr int kIpConfigDataLength = 20;
    constexpr quint8 kInsDisplay = 0xC1;
    constexpr quint8 kDisplayText = 0xC1;
    if (ins < 0x80)
        return 0;
    if (ins == kInsWriteConfig && p1 == kPageIpConfig && p3 == kIpConfigP3)
        return kIpConfigDataLength;
    if (ins == kInsDisplay && p1 == kDisplayText && (p3 & 1))
        return p3 + 1;
    return p3;
}

quint8 FrameChecksum(const QByteArray &body)
{
    return Checksum(body.constData(), body.size());
}

QByteArray StuffBytes(const QByteArray &bytes)
{
    QByteArray out(2 * bytes.size(), Qt::Uninitialized);
    out.truncate(Stuff(bytes.constData(), bytes.size(), out.data()) - out.constData());
    return out;
}

QByteArray UnstuffBytes(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char *o = out.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 b = at(bytes, i);
        if (b == kStuffEscape && i + 1 < size)
            *o++ = char(quint8(b + at(bytes, ++i)));
        else
            *o++ = char(b);
    }
    out.truncate(o - out.constData());
    return out;
}

QByteArray EncodeFrame(const QByteArray &body)
{
    QByteArray out(1 + 2 * (body.size() + 1), Qt::Uninitialized);
    char *o = out.data();
    *o++ = char(kFrameStart);
    o = Stuff(body.constData(), body.size(), o);
    const char checksum = char(Checksum(body.constData(), body.size()));
    o = Stuff(&checksum, 1, o);
    out.truncate(o - out.constData());
    return out;
}

QByteArray BuildCommandFrame(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data,
                             bool protect, quint16 &session, const CipherKey &key, RandomSource &random)
{
    QByteArray command;
    command.reserve(4 + data.size());
    command.append(char(ins)).append(char(p1)).append(char(p2)).append(char(p3)).append(data);
    if (protect) {
        command = ProtectCommand(command, session, key, random);
        if (command.isEmpty())
            return {};
    }
    return EncodeFrame(char(num) + command);
}

QByteArray BuildAnswerFrame(quint8 num, quint8 ins, const QByteArray &data, quint8 status, bool protect,
                            quint16 session, const CipherKey &key, RandomSource &random)
{
    QByteArray part = data;
    if (protect && !data.isEmpty() && ins != kInsUnprotectedAnswer)
        part = ProtectAnswerData(data.left(kMaxProtectedAnswerData), session, key, random);
    part.truncate(255);
    QByteArray body;
    body.reserve(4 + part.size());
    body.append(char(num)).append(char(ins)).append(char(part.size())).append(part).append(char(status));
    return EncodeFrame(body);
}

AnswerScan ScanAnswer(const QByteArray &raw)
{
    return scanFrame(Kind::Answer, raw);
}

AnswerScan ScanCommand(const QByteArray &raw)
{
    return scanFrame(Kind::Command, raw);
}

bool IsEncodedFrame(const QByteArray &unstuffed, const QByteArray &raw)
{
    return unstuffed.size() >= 2 &&
           EncodesTo(unstuffed.constData() + 1, unstuffed.size() - 2, raw.constData(), raw.size());
}

bool IsValidFrame(const QByteArray &raw)
{
    // FD, at least one body byte, CHK.
    if (raw.size() < 3 || at(raw, 0) != kFrameStart)
        return false;
    const QByteArray unstuffed = UnstuffBytes(raw.sliced(1));
    if (unstuffed.size() < 2)
        return false;
    return EncodesTo(unstuffed.constData(), unstuffed.size() - 1, raw.constData(), raw.size());
}
