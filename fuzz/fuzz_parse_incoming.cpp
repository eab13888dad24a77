// The receive path fed arbitrary bytes in arbitrary pieces: it never crashes, its buffer stays
// within one longest frame, and every well-formed answer frame of the stream reaches the
// queue, in order.
//
// Input: byte 0 = switches (bit 0 protection, bits 1-3 the log switches), byte 1 = seed of
// the piece sizes, then the received stream.
#include <QByteArray>
#include <QList>

#include "FuzzCheck.h"
#include "links/ReceivePath.h"
#include "protocol/Codec.h"

namespace {

// Well-formed answer frames of `stream`, found without the receive path's scanner: every
// start byte begins a candidate, which runs until it holds LEN + 6 unstuffed bytes or meets
// the next start byte; the candidate counts when it re-encodes to exactly its raw bytes.
QList<QByteArray> wellFormedFrames(const QByteArray &stream)
{
    QList<QByteArray> frames;
    const auto at = [&](qsizetype i) { return quint8(stream[i]); };
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (at(i) != kFrameStart)
            continue;
        QByteArray unstuffed(1, char(kFrameStart));
        qsizetype j = i + 1;
        bool complete = false;
        while (j < stream.size() && at(j) != kFrameStart) {
            if (at(j) == kStuffEscape) {
                if (j + 1 >= stream.size() || at(j + 1) == kFrameStart)
                    break;
                unstuffed.append(char(quint8(at(j) + at(j + 1))));
                j += 2;
            } else {
                unstuffed.append(char(at(j)));
                j += 1;
            }
            if (unstuffed.size() >= 4 && unstuffed.size() == quint8(unstuffed[3]) + 6) {
                complete = true;
                break;
            }
        }
        if (complete && IsValidFrame(stream.mid(i, j - i))) {
            frames << unstuffed;
            i = j - 1;
        }
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 switches = data[0];
    quint32 seed = data[1] | 1u;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    ReceivePath path;
    path.switches().protection = switches & 1;
    path.switches().logPieces = switches & 2;
    path.switches().logDetailed = switches & 4;
    path.switches().logInOut = switches & 8;
    path.setRx(quint16(seed * 977));

    qsizetype offset = 0;
    while (offset < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = qsizetype((seed >> 16) % 70); // empty pieces too
        path.parseIncoming(stream.mid(offset, piece));
        offset += piece;
        const QByteArray &buffer = path.buffer();
        FUZZ_CHECK(buffer.size() <= ReceivePath::kLongestRawFrame);
        // What waits is a few bytes or the start of a frame.
        FUZZ_CHECK(buffer.size() < 6 || quint8(buffer[0]) == kFrameStart);
    }

    QList<QByteArray> expected;
    for (const QByteArray &f : wellFormedFrames(stream))
        if (quint8(f[4 + quint8(f[3])]) != 0x53) // a lost session is never queued
            expected << f;
    const QList<QByteArray> &queued = path.queue();
    if (!path.switches().protection) {
        FUZZ_CHECK(queued == expected);
    } else {
        // Protected answers that fail their check are dropped; the others stay in order.
        FUZZ_CHECK(queued.size() <= expected.size());
    }
    return 0;
}
