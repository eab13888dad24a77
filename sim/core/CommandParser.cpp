/*
 * Turns the codec's frame scan into reader commands: ScanReaderCommand maps the scan states onto
 * Incomplete, Frame or Garbage, and CommandReceiver::feed repeats that scan over its buffer,
 * removing what each scan consumed.
 */
#include "sim/core/CommandParser.h"

#include "protocol/Codec.h"

namespace sim {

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
    AnswerScan frame = ScanCommand(raw);
    switch (frame.state) {
    case AnswerScan::State::Incomplete:
        break;
    case AnswerScan::State::NotAFrame:
        scan.state = CommandScan::State::Garbage;
        scan.consumed = frame.rawLength;
        break;
    case AnswerScan::State::Valid:
    // An invalid frame is still returned as a Frame, with valid false; only bytes outside any
    // frame count as garbage.
    case AnswerScan::State::Invalid:
        scan.state = CommandScan::State::Frame;
        scan.consumed = frame.rawLength;
        scan.command.raw = raw.left(frame.rawLength);
        scan.command.valid = frame.state == AnswerScan::State::Valid;
        scan.command.truncated = frame.truncated;
        scan.command.frame = std::move(frame.frame);
        break;
    }
    return scan;
}

std::vector<ParsedCommand> CommandReceiver::feed(const QByteArray &bytes)
{
    std::vector<ParsedCommand> out;
    buffer_.append(bytes);
    while (!buffer_.isEmpty()) {
        CommandScan scan = ScanReaderCommand(buffer_);
        // The partial frame stays buffered until a later feed completes it.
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
    // dropped_ is kept, so droppedBytes() still counts from construction.
    buffer_.clear();
}

} // namespace sim
