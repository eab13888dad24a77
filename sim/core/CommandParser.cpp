#include "sim/core/CommandParser.h"

#include <cstring>

#include "protocol/Codec.h"

namespace sim {

namespace {

constexpr quint8 kInsWriteConfig = 0xA9;
constexpr quint8 kPageIpConfig = 0x03;
constexpr quint8 kIpConfigP3 = 0x20;
constexpr int kIpConfigDataLength = 20;
constexpr quint8 kInsDisplay = 0xC1;
constexpr quint8 kDisplayText = 0xC1;

} // namespace

int CommandDataLength(quint8 ins, quint8 p1, quint8 p3)
{
    if (ins < 0x80)
        return 0;
    if (ins == kInsWriteConfig && p1 == kPageIpConfig && p3 == kIpConfigP3)
        return kIpConfigDataLength;
    if (ins == kInsDisplay && p1 == kDisplayText && (p3 & 1))
        return p3 + 1;
    return p3;
}

QByteArray ParsedCommand::command() const
{
    if (frame.size() < 3)
        return {};
    // Everything after NUM but the checksum.
    const qsizetype end = truncated ? frame.size() : frame.size() - 1;
    return frame.mid(2, qMax<qsizetype>(0, end - 2));
}

QByteArray ParsedCommand::data() const
{
    const QByteArray c = command();
    return c.size() > 4 ? c.mid(4) : QByteArray();
}

CommandScan ScanReaderCommand(const QByteArray &raw)
{
    CommandScan scan;
    if (raw.isEmpty())
        return scan;
    if (quint8(raw[0]) != kFrameStart) {
        scan.state = CommandScan::State::Garbage;
        const qsizetype next = raw.indexOf(char(kFrameStart));
        scan.consumed = int(next < 0 ? raw.size() : next);
        return scan;
    }

    // Unstuff until the announced length is reached; the frame is never longer than the
    // raw bytes, and is written through a pointer, the runs of ordinary bytes at once.
    QByteArray frame(raw.size(), Qt::Uninitialized);
    char *out = frame.data();
    const char *in = raw.constData();
    const qsizetype size = raw.size();
    out[0] = char(kFrameStart);
    qsizetype n = 1;
    int expected = -1; // unstuffed length once P3 is known
    qsizetype i = 1;
    while (i < size) {
        const quint8 b = quint8(in[i]);
        if (b == kFrameStart) {
            // A new frame starts before this one ended.
            scan.state = CommandScan::State::Frame;
            scan.consumed = int(i);
            scan.command.raw = raw.left(i);
            frame.truncate(n);
            scan.command.frame = frame;
            scan.command.truncated = true;
            return scan;
        }
        if (b == kStuffEscape) {
            if (i + 1 >= size)
                return scan; // the pair is split across pieces
            out[n++] = char(quint8(b + quint8(in[i + 1])));
            i += 2;
        } else {
            // Ordinary bytes up to the next start or escape byte, at most up to the end of
            // the frame (or of its header while its length is not known).
            const qsizetype wanted = expected > 0 ? expected - n : qMax<qsizetype>(1, 6 - n);
            const char *end = in + qMin(size, i + wanted);
            const char *run = in + i;
            if (const void *start = std::memchr(run, kFrameStart, size_t(end - run)))
                end = static_cast<const char *>(start);
            if (const void *escape = std::memchr(run, kStuffEscape, size_t(end - run)))
                end = static_cast<const char *>(escape);
            std::memcpy(out + n, run, size_t(end - run));
            n += end - run;
            i += end - run;
        }
        if (expected < 0 && n >= 6)
            expected = 7 + CommandDataLength(quint8(out[2]), quint8(out[3]), quint8(out[5]));
        if (expected > 0 && n >= expected) {
            scan.state = CommandScan::State::Frame;
            scan.consumed = int(i);
            scan.command.raw = raw.left(i);
            frame.truncate(n);
            scan.command.frame = frame;
            scan.command.valid = IsEncodedFrame(frame, scan.command.raw);
            return scan;
        }
    }
    return scan; // Incomplete
}

std::vector<ParsedCommand> CommandReceiver::feed(const QByteArray &bytes)
{
    std::vector<ParsedCommand> out;
    buffer_.append(bytes);
    while (!buffer_.isEmpty()) {
        CommandScan scan = ScanReaderCommand(buffer_);
        if (scan.state == CommandScan::State::Incomplete)
            break;
        if (scan.state == CommandScan::State::Garbage)
            dropped_ += scan.consumed;
        else
            out.push_back(std::move(scan.command));
        buffer_.remove(0, scan.consumed);
    }
    return out;
}

void CommandReceiver::reset()
{
    buffer_.clear();
}

} // namespace sim
