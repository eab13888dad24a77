#include "protocol/Codec.h"

namespace {

inline quint8 at(const QByteArray &bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

// Frame length (unstuffed, FD through CHK) announced by the bytes unstuffed so far, or -1
// while the length byte has not arrived. Answers: LEN at offset 3, LEN + 6 bytes.
// Commands: P3 at offset 5, P3 + 7 bytes.
enum class Kind { Answer, Command };

int announcedLength(Kind kind, const QByteArray &unstuffed)
{
    const int lengthOffset = kind == Kind::Answer ? 3 : 5;
    if (unstuffed.size() <= lengthOffset)
        return -1;
    return at(unstuffed, lengthOffset) + (kind == Kind::Answer ? 6 : 7);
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

    QByteArray unstuffed(1, char(kFrameStart));
    unstuffed.reserve(64);
    qsizetype i = 1;
    int needed = -1;
    while (i < raw.size()) {
        const quint8 b = at(raw, i);
        if (b == kFrameStart) {
            // A start byte inside a frame: this frame was cut short, the next one starts here.
            scan.state = AnswerScan::State::Invalid;
            scan.truncated = true;
            scan.rawLength = int(i);
            scan.frame = unstuffed;
            return scan;
        }
        if (b == kStuffEscape) {
            if (i + 1 >= raw.size())
                return scan; // the stuffed pair is split: wait for the next piece
            const quint8 low = at(raw, i + 1);
            if (low == kFrameStart) {
                scan.state = AnswerScan::State::Invalid;
                scan.truncated = true;
                scan.rawLength = int(i + 1);
                scan.frame = unstuffed;
                return scan;
            }
            unstuffed.append(char(quint8(b + low)));
            i += 2;
        } else {
            unstuffed.append(char(b));
            i += 1;
        }
        if (needed < 0)
            needed = announcedLength(kind, unstuffed);
        if (needed >= 0 && unstuffed.size() >= needed) {
            scan.rawLength = int(i);
            scan.frame = unstuffed;
            const QByteArray expected = EncodeFrame(unstuffed.mid(1, unstuffed.size() - 2));
            const bool same =
                expected.size() == i && std::equal(expected.cbegin(), expected.cend(), raw.cbegin());
            scan.state = same ? AnswerScan::State::Valid : AnswerScan::State::Invalid;
            return scan;
        }
    }
    return scan; // Incomplete
}

} // namespace

quint8 FrameChecksum(const QByteArray &body)
{
    const qsizetype counted = body.size() % 256;
    quint8 sum = 0;
    for (qsizetype i = 0; i < counted; ++i)
        sum = quint8(sum + at(body, i));
    return quint8(2 - sum);
}

QByteArray StuffBytes(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8 + 2);
    for (char c : bytes) {
        const quint8 b = static_cast<quint8>(c);
        if (b >= kStuffEscape) {
            out.append(char(kStuffEscape));
            out.append(char(b - kStuffEscape));
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray UnstuffBytes(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = at(bytes, i);
        if (b == kStuffEscape && i + 1 < bytes.size()) {
            out.append(char(quint8(b + at(bytes, i + 1))));
            ++i;
        } else {
            out.append(char(b));
        }
    }
    return out;
}

QByteArray EncodeFrame(const QByteArray &body)
{
    QByteArray withChecksum = body;
    withChecksum.append(char(FrameChecksum(body)));
    QByteArray out(1, char(kFrameStart));
    out.append(StuffBytes(withChecksum));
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

bool IsValidFrame(const QByteArray &raw)
{
    // FD, at least one body byte, CHK.
    if (raw.size() < 3 || at(raw, 0) != kFrameStart)
        return false;
    const QByteArray unstuffed = UnstuffBytes(raw.mid(1));
    if (unstuffed.size() < 2)
        return false;
    return EncodeFrame(unstuffed.left(unstuffed.size() - 1)) == raw;
}
