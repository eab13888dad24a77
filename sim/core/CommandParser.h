#pragma once
// The reader's side of the frame codec: cutting command frames out of a byte stream.
//
// A command is FD NUM INS P1 P2 P3 DATA CHK (stuffed on the wire); how many data bytes
// follow P3 is CommandDataLength (protocol/Codec.h). 0xFD only ever appears as a start
// byte, so a parser that meets one inside a frame drops what it had and starts again there.
#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace sim {

// One command frame taken from the stream.
struct ParsedCommand {
    QByteArray raw;         // stuffed bytes as received, FD through CHK
    QByteArray frame;       // unstuffed FD NUM INS P1 P2 P3 DATA CHK (what was received of it)
    bool valid = false;     // checksum right and canonically stuffed
    bool truncated = false; // cut short by a start byte before its announced end

    quint8 num() const { return byteAt(1); }
    quint8 ins() const { return byteAt(2); }
    quint8 p1() const { return byteAt(3); }
    quint8 p2() const { return byteAt(4); }
    quint8 p3() const { return byteAt(5); }
    // INS P1 P2 P3 DATA (without NUM and CHK), as the protection layer takes it.
    QByteArray command() const;
    QByteArray data() const;

private:
    quint8 byteAt(int i) const { return i < frame.size() ? quint8(frame[i]) : 0; }
};

// Result of looking at the start of a receive buffer.
struct CommandScan {
    enum class State {
        Incomplete, // starts with 0xFD, more bytes needed
        Frame,      // a frame (valid or not) of `consumed` raw bytes
        Garbage     // `consumed` bytes before the next 0xFD (or the whole buffer) to drop
    };
    State state = State::Incomplete;
    int consumed = 0;
    ParsedCommand command; // State::Frame only
};

// Looks at the first frame of `raw`; never reads past it, whatever the bytes.
CommandScan ScanReaderCommand(const QByteArray &raw);

// Incremental parser: feed pieces as they arrive, take the complete frames.
class CommandReceiver {
public:
    // Appends `bytes`; returns the frames completed by them, in order. Every byte is taken:
    // what is not part of a frame yet stays buffered, stray bytes are dropped.
    std::vector<ParsedCommand> feed(const QByteArray &bytes);
    void reset();
    int buffered() const { return int(buffer_.size()); }
    // Stray bytes dropped since the start (outside any frame).
    qint64 droppedBytes() const { return dropped_; }

private:
    QByteArray buffer_;
    qint64 dropped_ = 0;
};

} // namespace sim
