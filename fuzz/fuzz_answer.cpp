// Frame recognition of received bytes: unstuffing, completeness and the re-encoding check
// (ScanAnswer, ScanCommand, IsValidFrame, StuffBytes/UnstuffBytes).
#include <QByteArray>

#include "FuzzCheck.h"
#include "protocol/Codec.h"

namespace {

// The unstuffed length of a whole frame, read from its header.
int wholeLength(const QByteArray &f, bool command)
{
    return command ? 7 + CommandDataLength(quint8(f[2]), quint8(f[3]), quint8(f[5])) : quint8(f[3]) + 6;
}

void checkScan(const QByteArray &raw, const AnswerScan &scan, bool command)
{
    const int lengthOffset = command ? 5 : 3;
    using S = AnswerScan::State;
    FUZZ_CHECK(scan.rawLength >= 0 && scan.rawLength <= raw.size());
    switch (scan.state) {
    case S::Incomplete:
        FUZZ_CHECK(scan.rawLength == 0);
        FUZZ_CHECK(raw.isEmpty() || quint8(raw[0]) == kFrameStart);
        // No start byte after the first one: it would have cut the frame short.
        FUZZ_CHECK(raw.indexOf(char(kFrameStart), 1) < 0);
        // What arrived, unstuffed; the length once the header is there, always beyond it.
        FUZZ_CHECK(raw.isEmpty() || scan.frame == UnstuffBytes(scan.endsWithEscape ? raw.chopped(1) : raw));
        FUZZ_CHECK(!scan.endsWithEscape || quint8(raw.back()) == kStuffEscape);
        FUZZ_CHECK(scan.expectedLength < 0 || scan.expectedLength > scan.frame.size());
        FUZZ_CHECK(scan.expectedLength >= 0 || scan.frame.size() <= lengthOffset);
        break;
    case S::NotAFrame:
        FUZZ_CHECK(!raw.isEmpty() && quint8(raw[0]) != kFrameStart);
        FUZZ_CHECK(scan.rawLength > 0);
        FUZZ_CHECK(scan.rawLength == raw.size() || quint8(raw[scan.rawLength]) == kFrameStart);
        FUZZ_CHECK(raw.left(scan.rawLength).indexOf(char(kFrameStart)) < 0);
        break;
    case S::Valid: {
        const QByteArray &f = scan.frame;
        FUZZ_CHECK(f.size() > lengthOffset);
        FUZZ_CHECK(f.size() == wholeLength(f, command));
        // A valid frame re-encodes to exactly the raw bytes it spans.
        FUZZ_CHECK(EncodeFrame(f.mid(1, f.size() - 2)) == raw.left(scan.rawLength));
        FUZZ_CHECK(IsValidFrame(raw.left(scan.rawLength)));
        FUZZ_CHECK(UnstuffBytes(raw.left(scan.rawLength)) == f);
        // One byte fewer is never complete.
        FUZZ_CHECK((command ? ScanCommand(raw.left(scan.rawLength - 1)) : ScanAnswer(raw.left(scan.rawLength - 1)))
                       .state == S::Incomplete);
        break;
    }
    case S::Invalid:
        FUZZ_CHECK(scan.rawLength > 0);
        if (scan.truncated) {
            FUZZ_CHECK(scan.rawLength < raw.size() && quint8(raw[scan.rawLength]) == kFrameStart);
        } else {
            FUZZ_CHECK(scan.frame.size() == wholeLength(scan.frame, command));
            FUZZ_CHECK(EncodeFrame(scan.frame.mid(1, scan.frame.size() - 2)) != raw.left(scan.rawLength));
            FUZZ_CHECK(!IsValidFrame(raw.left(scan.rawLength)));
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));

    checkScan(raw, ScanAnswer(raw), false);
    checkScan(raw, ScanCommand(raw), true);
    IsValidFrame(raw);

    // Stuffing round trip, and what is stuffed has no byte >= 0xFA unescaped.
    const QByteArray stuffed = StuffBytes(raw);
    FUZZ_CHECK(UnstuffBytes(stuffed) == raw);
    FUZZ_CHECK(stuffed.indexOf(char(kFrameStart)) < 0);

    // Any non-empty body encodes into a frame that is recognised whole.
    const QByteArray frame = EncodeFrame(raw);
    FUZZ_CHECK(raw.isEmpty() || IsValidFrame(frame));
    if (raw.size() >= 4 && raw.size() == quint8(raw[2]) + 4) { // NUM INS LEN DATA STATUS
        const AnswerScan scan = ScanAnswer(frame + raw);
        FUZZ_CHECK(scan.state == AnswerScan::State::Valid && scan.rawLength == frame.size());
    }
    return 0;
}
