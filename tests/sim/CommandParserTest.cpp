// The reader's command-frame parser: lengths by instruction, stuffing, pieces, resync.
#include <gtest/gtest.h>

#include <QList>

#include <random>

#include "protocol/Codec.h"
#include "sim/core/CommandParser.h"

using sim::CommandReceiver;
using sim::ParsedCommand;

namespace {

QByteArray frame(const QByteArray &body)
{
    return EncodeFrame(body);
}

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

} // namespace

TEST(CommandParser, DataLengthFollowsTheInstruction)
{
    struct Case {
        quint8 ins, p1, p3;
        int length;
    } cases[] = {
        {0x11, 0x00, 0x08, 0},                          // a read: P3 is the count to read
        {0x15, 0x07, 0x50, 0},                          // passage block read: P3 80 is a parameter
        {0x37, 0x00, 0x00, 0},  {0xA9, 0x00, 0x06, 6},  // data-carrying: P3 data bytes
        {0xA1, 0x00, 0x10, 16}, {0xE0, 0x00, 0x0E, 14}, // protected synchronisation: 6 + 8
        {0xE0, 0x00, 0x00, 0},                          // plain synchronisation
        {0xA9, 0x03, 0x20, 20},                         // the IP configuration frame: 20 bytes, P3 reads 0x20
        {0xA9, 0x03, 0x1A, 26},                         // its protected form: 6 + 20
        {0xC1, 0xC1, 0x0D, 14},                         // display text: P3 = data - 1 (odd)
        {0xC1, 0xC1, 0x0E, 14},                         // its protected form (even)
        {0xC1, 0xC2, 0x05, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(::CommandDataLength(c.ins, c.p1, c.p3), c.length)
            << std::hex << int(c.ins) << " " << int(c.p1);
}

TEST(CommandParser, TakesFramesFromPiecesInOrder)
{
    const QByteArray a = frame(hex("01A9030020") + hex("00025253000001C0A80132FFFFFF000000000000"));
    const QByteArray b = frame(hex("0137000200"));
    const QByteArray stream = a + b;
    CommandReceiver r;
    std::vector<ParsedCommand> got;
    for (char c : stream) // one byte at a time, as a serial line may deliver them
        for (auto &f : r.feed(QByteArray(1, c)))
            got.push_back(f);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].valid);
    EXPECT_EQ(got[0].ins(), 0xA9);
    EXPECT_EQ(got[0].data().size(), 20);
    EXPECT_EQ(got[0].data().mid(11, 4), hex("FFFFFF00")); // mask, stuffed on the wire
    EXPECT_TRUE(got[1].valid);
    EXPECT_EQ(got[1].command(), hex("37000200"));
    EXPECT_EQ(r.buffered(), 0);
}

TEST(CommandParser, StuffedPairSplitAcrossPiecesWaits)
{
    const QByteArray f = frame(hex("01A1003002FDFA"));
    const qsizetype escape = f.indexOf(char(0xFA), 1);
    CommandReceiver r;
    EXPECT_TRUE(r.feed(f.left(escape + 1)).empty());
    const auto got = r.feed(f.mid(escape + 1));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].valid);
    EXPECT_EQ(got[0].data(), hex("FDFA"));
}

TEST(CommandParser, ResynchronisesOnStartByte)
{
    const QByteArray good = frame(hex("0115000000"));
    CommandReceiver r;
    // Garbage, then a frame cut short by a new start byte, then a good frame.
    const auto got = r.feed(hex("001337") + good.left(4) + good);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].valid);
    EXPECT_TRUE(got[0].truncated);
    EXPECT_TRUE(got[1].valid);
    EXPECT_EQ(got[1].ins(), 0x15);
    EXPECT_EQ(r.droppedBytes(), 3);
}

TEST(CommandParser, BadChecksumAndNonCanonicalStuffingAreInvalid)
{
    QByteArray bad = frame(hex("0137000200"));
    bad[bad.size() - 1] = char(bad.back() + 1);
    QByteArray nonCanonical = frame(hex("0137000A00"));
    nonCanonical.replace(4, 1, hex("FA10")); // 0x0A written as FA 10
    CommandReceiver r;
    auto got = r.feed(bad);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].valid);
    got = r.feed(nonCanonical);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].valid);
}

TEST(CommandParser, NeverReadsPastArbitraryBytes)
{
    CommandReceiver r;
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) & 0xFF));
    size_t frames = 0;
    for (int i = 0; i < noise.size(); i += 37)
        frames += r.feed(noise.mid(i, 37)).size();
    EXPECT_LT(r.buffered(), 600); // at most one frame's worth waits
    (void)frames;
}

TEST(CommandParser, ReadsAStreamWholeAsPieceByPiece)
{
    // Frames whose data is rich in start and escape bytes, some cut short or preceded by
    // noise: the stream read in one piece gives the frames it gives read in small pieces, and
    // every whole frame gives back its command.
    std::mt19937 random(7);
    const auto byte = [&random] {
        const quint32 r = random();
        return char((r & 3) == 0 ? 0xFA + (r >> 8) % 6 : (r >> 8) & 0xFF);
    };
    for (int round = 0; round < 200; ++round) {
        QByteArray stream;
        QList<QByteArray> commands;
        for (int f = 0; f < 6; ++f) {
            QByteArray command = hex("A10000");
            const int length = int(random() % 40);
            command.append(char(length));
            for (int i = 0; i < length; ++i)
                command.append(byte());
            const QByteArray encoded = frame(QByteArray(1, '\x01') + command);
            switch (random() % 5) {
            case 0:
                stream += hex("0013") + encoded; // noise first
                commands << command;
                break;
            case 1: {
                // Cut short, but not between an escape byte and its pair (the pair would
                // take the next frame's start byte).
                qsizetype cut = qsizetype(random() % (encoded.size() - 1)) + 1;
                if (encoded[cut - 1] == char(kStuffEscape))
                    --cut;
                stream += encoded.left(cut);
                break;
            }
            default:
                stream += encoded;
                commands << command;
            }
        }
        stream += frame(hex("0137000200")); // a last whole frame ends any cut one
        commands << hex("37000200");

        CommandReceiver whole;
        const std::vector<ParsedCommand> once = whole.feed(stream);
        CommandReceiver pieces;
        std::vector<ParsedCommand> inPieces;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype size = 1 + qsizetype(random() % 9);
            for (auto &c : pieces.feed(stream.mid(at, size)))
                inPieces.push_back(c);
            at += size;
        }
        ASSERT_EQ(once.size(), inPieces.size()) << round;
        QList<QByteArray> valid;
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].raw, inPieces[i].raw) << round << " " << i;
            EXPECT_EQ(once[i].frame, inPieces[i].frame) << round << " " << i;
            EXPECT_EQ(once[i].valid, inPieces[i].valid) << round << " " << i;
            EXPECT_EQ(once[i].truncated, inPieces[i].truncated) << round << " " << i;
            if (once[i].valid)
                valid << once[i].command();
        }
        EXPECT_EQ(valid, commands) << round;
        EXPECT_EQ(whole.droppedBytes(), pieces.droppedBytes()) << round;
    }
}
