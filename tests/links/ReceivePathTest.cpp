// The receive path: pieces of bytes in, checked frames out, with the logs a technician sees.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSignalSpy>

#include "links/ReceivePath.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace {

// Spaces are stripped before QByteArray::fromHex so the tables can write bytes in readable groups;
// "FD 01 37" becomes the three bytes 0xFD, 0x01, 0x37.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Answer FD NUM INS LEN DATA STATUS CHK, stuffed, unprotected.
QByteArray answer(quint8 num, quint8 ins, const QByteArray &data, quint8 status)
{
    QByteArray body;
    // LEN is data.size() cut to one byte, so it is only right for data of at most 255 bytes;
    // STATUS comes after the data and is not counted in LEN.
    body.append(char(num)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return EncodeFrame(body);
}

// The unstuffed form the queue holds.
QByteArray plain(quint8 num, quint8 ins, const QByteArray &data, quint8 status)
{
    QByteArray body;
    body.append(char(num)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    // The checksum is taken over the body alone, without the start byte, and nothing is stuffed.
    // For a body with no byte that needs stuffing, this equals answer() byte for byte.
    return QByteArray(1, char(0xFD)) + body + char(FrameChecksum(body));
}

// Wraps one ReceivePath and records each of its signals: every debug line, a count of
// answerReceived and sessionLost, and each reader number seen, in order.
struct Harness {
    ReceivePath path;
    QStringList debug;
    int answers = 0;
    int lost = 0;
    QList<quint8> numbers;

    Harness()
    {
        // Protection is off by default so the clear answers built by answer() are queued as they
        // arrive; the Protected fixture turns it back on.
        path.switches().protection = false;
        QObject::connect(&path, &ReceivePath::debugLine, [this](const QString &l) { debug << l; });
        QObject::connect(&path, &ReceivePath::answerReceived, [this] { ++answers; });
        QObject::connect(&path, &ReceivePath::sessionLost, [this] { ++lost; });
        QObject::connect(&path, &ReceivePath::readerNumberSeen, [this](quint8 n) { numbers << n; });
    }
    // Returns the queue's contents without taking any frame out, so a test can still call
    // takeFrame afterwards.
    QList<QByteArray> queued() const { return path.queue(); }
};

// Three reference answers, all with status 0x90: a version answer with four data bytes, a beep
// with no data, and a card answer from reader 3 with four data bytes.
const QByteArray kVersion = answer(1, 0x15, "V5.2", 0x90);
const QByteArray kBeep = answer(1, 0x37, {}, 0x90);
const QByteArray kCard = answer(3, 0x16, hex("01 02 03 04"), 0x90);

// One row of the table: the pieces fed in order and what the path must show afterwards.
struct Case {
    const char *name;
    QList<QByteArray> pieces;
    QList<QByteArray> queued;  // unstuffed frames expected in the queue, in order
    int answers;               // complete frames (wait ends, session advances)
    QStringList debugContains; // lines expected in the debug log, in order
    qsizetype leftInBuffer;    // raw bytes still waiting
};

class ReceiveTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReceiveTable, QueuesEveryWellFormedFrameInOrder)
{
    const Case &c = GetParam();
    Harness h;
    // Each complete frame moves rx up by one from 100. tx is expected to follow rx once any answer
    // came and to stay 0 otherwise, so two answers give rx = tx = 102.
    h.path.setRx(100);
    for (const QByteArray &piece : c.pieces)
        h.path.parseIncoming(piece);
    EXPECT_EQ(h.queued(), c.queued);
    EXPECT_EQ(h.answers, c.answers);
    EXPECT_EQ(h.path.rx(), quint16(100 + c.answers));
    EXPECT_EQ(h.path.tx(), c.answers ? h.path.rx() : 0);
    qsizetype from = 0;
    // The expected lines must appear in order but need not be adjacent. Each search starts just
    // after the previous match, and a missing line leaves the start where it was so later lines
    // are still checked.
    for (const QString &line : c.debugContains) {
        const qsizetype at = h.debug.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing debug line: " << line.toStdString() << "\nlog:\n"
                         << h.debug.join('\n').toStdString();
        from = at < 0 ? from : at + 1;
    }
    EXPECT_EQ(h.path.buffer().size(), c.leftInBuffer);
}

// Only data bytes below 0xFA are tried. The first whose encoded frame ends in FA 03 is kept, so
// splitting off the last byte cuts the escape pair across two pieces.
const QByteArray kStuffedChk = [] {
    // A data byte chosen so that the checksum is 0xFD: it travels as FA 03.
    for (int b = 0; b < 0xFA; ++b) {
        const QByteArray f = answer(1, 0x15, QByteArray(1, char(b)), 0x90);
        if (f.endsWith(hex("FA 03")))
            return f;
    }
    return QByteArray();
}();

// In BadChecksumThenGoodFrame, the bad frame still counts as an answer (answers 2, rx +2) but is
// not queued, and the log shows it, the next frame with its checksum, then the checksum error.
// Stray bytes wait in the buffer until a start byte follows, and only then are they logged and
// dropped. A length byte of 0xFA waits with seven bytes. After 40 more bytes it is dumped as a
// reception error, and the next frame is read normally.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ReceiveTable,
    ::testing::Values(Case{"SplitBeforeChecksum",
                           {kBeep.left(kBeep.size() - 1), kBeep.right(1)},
                           {plain(1, 0x37, {}, 0x90)},
                           1,
                           {"<< " + BytesToColonHex(plain(1, 0x37, {}, 0x90))},
                           0},
                      Case{"SplitInManyPieces",
                           {kVersion.left(2), kVersion.mid(2, 3), kVersion.mid(5, 1), kVersion.mid(6)},
                           {plain(1, 0x15, "V5.2", 0x90)},
                           1,
                           {},
                           0},
                      Case{"StuffedPairSplitAcrossPieces",
                           {kStuffedChk.left(kStuffedChk.size() - 1), kStuffedChk.right(1)},
                           {UnstuffBytes(kStuffedChk)},
                           1,
                           {},
                           0},
                      Case{"TwoFramesInOnePiece",
                           {kCard + kVersion},
                           {plain(3, 0x16, hex("01 02 03 04"), 0x90), plain(1, 0x15, "V5.2", 0x90)},
                           2,
                           {},
                           0},
                      Case{"ThreeFramesAndTheStartOfAFourth",
                           {kBeep + kCard + kVersion + kBeep.left(3)},
                           {plain(1, 0x37, {}, 0x90), plain(3, 0x16, hex("01 02 03 04"), 0x90),
                            plain(1, 0x15, "V5.2", 0x90)},
                           3,
                           {},
                           3},
                      Case{"StrayBytesBeforeAFrame",
                           {hex("01 02 03") + kVersion},
                           {plain(1, 0x15, "V5.2", 0x90)},
                           1,
                           {"-erreur reception : :01:02:03"},
                           0},
                      Case{"FewStrayBytesWaitForMore", {hex("01 02 03")}, {}, 0, {}, 3},
                      Case{"GarbageWithoutStartByteIsDropped",
                           {hex("01 02 03 04 05 06 07"), kBeep},
                           {plain(1, 0x37, {}, 0x90)},
                           1,
                           {"-erreur reception : :01:02:03:04:05:06:07"},
                           0},
                      Case{"BadChecksumThenGoodFrame",
                           {hex("FD 01 37 00 90 11") + kBeep},
                           {plain(1, 0x37, {}, 0x90)},
                           2,
                           {"-<ccmd<:FD:01:37:00:90:11", "-<strame+chk<" + BytesToColonHex(kBeep),
                            "---- ERREUR CHECKSUM ---"},
                           0},
                      Case{"TruncatedFrameCutByTheNextOne",
                           {hex("FD 01 15 05 41 42") + kVersion},
                           {plain(1, 0x15, "V5.2", 0x90)},
                           1,
                           {"-erreur reception : :FD:01:15:05:41:42"},
                           0},
                      Case{"LongestLengthWithoutBytesWaits", {hex("FD 01 15 FA 05 00 00")}, {}, 0, {}, 7},
                      Case{"ImpossibleLengthRecoversOnNextFrame",
                           {hex("FD 01 15 FA 05 00 00"), QByteArray(40, '\x10'), kBeep},
                           {plain(1, 0x37, {}, 0x90)},
                           1,
                           {"-erreur reception : :FD:01:15:FA:05:00:00" + QString(":10").repeated(40)},
                           0},
                      Case{"EmptyPieceIsIgnored", {QByteArray()}, {}, 0, {}, 0}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Each noise byte is 0x20 + i % 0x50, so it lies between 0x20 and 0x6F and is never a start byte
// or a stuffing byte. 14000 such bytes must never push the buffer past kLongestRawFrame after any
// piece.
TEST(ReceivePath, GarbageNeverGrowsTheBuffer)
{
    Harness h;
    // A start byte announcing the longest frame, then noise that never completes it.
    h.path.parseIncoming(hex("FD 01 15 FA 05"));
    for (int i = 0; i < 2000; ++i) {
        h.path.parseIncoming(QByteArray(7, char(0x20 + i % 0x50)));
        ASSERT_LE(h.path.buffer().size(), ReceivePath::kLongestRawFrame);
    }
    h.path.parseIncoming(kBeep + kBeep);
    // The noise formed one frame of the announced length (with a checksum error); whatever
    // followed was dropped up to the start byte, and both beeps come through.
    ASSERT_GE(h.path.queuedCount(), 2);
    // The last frame queued must be the second beep, in its unstuffed form.
    EXPECT_EQ(h.queued().last(), plain(1, 0x37, {}, 0x90));
}

// Status 0x53 still counts as an answer and sets lastStatus, but it emits sessionLost instead of
// queuing the frame. The reader's sync error is logged before the received frame.
TEST(ReceivePath, SessionLostStatusIsNotQueuedAndAsksForResynchronisation)
{
    Harness h;
    h.path.parseIncoming(answer(1, 0x37, {}, 0x53));
    EXPECT_FALSE(h.path.hasFrames());
    EXPECT_EQ(h.lost, 1);
    EXPECT_EQ(h.answers, 1);
    EXPECT_EQ(h.path.lastStatus(), 0x53);
    EXPECT_EQ(h.debug, QStringList({"-Erreur de synchro (lecteur)",
                                    "<< " + BytesToColonHex(plain(1, 0x37, {}, 0x53))}));
}

// The fixed seed makes the random part of BuildAnswerFrame repeatable. rx starts at 0x1234, so a
// protected answer must carry 0x1235 to be accepted.
struct Protected : ::testing::Test {
    Harness h;
    SeededRandom random{7};
    CipherKey key = ToolSettings::defaultKey();
    QByteArray data = hex("00 11 22 33 44 55 66 77");

    void SetUp() override
    {
        h.path.switches().protection = true;
        h.path.setKey(key);
        h.path.setRx(0x1234);
    }
};

TEST_F(Protected, AnswerProtectedWithTheNextSessionIsQueuedInClear)
{
    // Reader 1, instruction 0xA8, status 0x90, protected, carrying the session one above rx.
    h.path.parseIncoming(BuildAnswerFrame(1, 0xA8, data, 0x90, true, 0x1235, key, random));
    ASSERT_EQ(h.path.queuedCount(), 1);
    // The checksum byte stays the one received (it covered the protected body).
    EXPECT_EQ(h.path.takeFrame().chopped(1), plain(1, 0xA8, data, 0x90).chopped(1));
    EXPECT_EQ(h.lost, 0);
}

TEST_F(Protected, AnswerWithTheWrongSessionIsDroppedAndResynchronises)
{
    // 0x0BAD is not rx + 1, so the answer is dropped and the PC-side sync error is logged.
    // lastStatus is still set to 0x90 from the dropped answer.
    h.path.parseIncoming(BuildAnswerFrame(1, 0xA8, data, 0x90, true, 0x0BAD, key, random));
    EXPECT_FALSE(h.path.hasFrames());
    EXPECT_EQ(h.lost, 1);
    EXPECT_TRUE(h.debug.contains(">*>Erreur de synchro (pc)"));
    EXPECT_EQ(h.path.lastStatus(), 0x90);
}

TEST_F(Protected, TurnstileCountersAreNeverProtected)
{
    // Instruction 0x18 is queued exactly as received even with protection on, checksum included.
    h.path.parseIncoming(answer(1, 0x18, hex("01 02"), 0x90));
    ASSERT_EQ(h.path.queuedCount(), 1);
    EXPECT_EQ(h.path.takeFrame(), plain(1, 0x18, hex("01 02"), 0x90));
}

TEST_F(Protected, WithoutProtectionAProtectedAnswerIsQueuedAsReceived)
{
    // Protection is switched off after SetUp. The protected frame is then only unstuffed, not
    // decoded, and its received checksum is kept.
    h.path.switches().protection = false;
    const QByteArray frame = BuildAnswerFrame(1, 0xA8, data, 0x90, true, 0x1235, key, random);
    h.path.parseIncoming(frame);
    ASSERT_EQ(h.path.queuedCount(), 1);
    EXPECT_EQ(h.path.takeFrame(), UnstuffBytes(frame));
}

TEST_F(Protected, TwoCoalescedProtectedAnswersUseConsecutiveSessions)
{
    // Both answers arrive in one piece. The second must carry 0x1236 because rx moves up by one
    // after the first answer, inside the same call.
    h.path.parseIncoming(BuildAnswerFrame(1, 0xA8, data, 0x90, true, 0x1235, key, random) +
                         BuildAnswerFrame(2, 0xAC, data.left(3), 0x91, true, 0x1236, key, random));
    ASSERT_EQ(h.path.queuedCount(), 2);
    EXPECT_EQ(h.path.takeFrame().chopped(1), plain(1, 0xA8, data, 0x90).chopped(1));
    EXPECT_EQ(h.path.takeFrame().chopped(1), plain(2, 0xAC, data.left(3), 0x91).chopped(1));
    EXPECT_EQ(h.path.lastStatus(), 0x91);
    EXPECT_EQ(h.numbers, QList<quint8>({1, 2}));
}

// With logPieces, the raw piece is logged between " |" and "|". With logDetailed, the unstuffed
// frame is logged after "-<" with the session after its increment (41 becomes #42). With logInOut
// off, the "<< " line is absent.
TEST(ReceivePath, LogSwitches)
{
    Harness h;
    h.path.switches().logPieces = true;
    h.path.switches().logDetailed = true;
    h.path.switches().logInOut = false;
    h.path.setRx(41);
    h.path.parseIncoming(kBeep);
    EXPECT_EQ(h.debug, QStringList({" |" + BytesToColonHex(kBeep) + "|",
                                    "-<" + BytesToColonHex(plain(1, 0x37, {}, 0x90)) + " #42"}));
}

TEST(ReceivePath, FollowsTheNumberOfTheAnsweringReader)
{
    Harness h;
    h.path.parseIncoming(answer(5, 0x54, {}, 0x90));
    EXPECT_EQ(h.numbers, QList<quint8>({5}));
    // A frame with a checksum error does not change the reader number.
    h.path.parseIncoming(hex("FD 07 37 00 90 11"));
    EXPECT_EQ(h.numbers, QList<quint8>({5}));
}

} // namespace

namespace {

TEST(ReceivePath, KeepsItsStateAndReadsTheSwitchesPerPiece)
{
    ReceivePath path;
    path.setRx(9);
    bool logIn = false;
    // The source is read again on every parseIncoming. Capturing logIn by reference lets the test
    // change the third switch between pieces.
    path.setSwitchSource([&] { return ReceiveSwitches{false, false, logIn, false}; });
    QStringList debug;
    QObject::connect(&path, &ReceivePath::debugLine, [&](const QString &l) { debug << l; });
    QList<QByteArray> queued;
    QObject::connect(&path, &ReceivePath::frameQueued, [&](const QByteArray &f) { queued << f; });

    path.parseIncoming(kBeep.left(3));
    EXPECT_EQ(path.buffer(), kBeep.left(3));
    logIn = true; // switched while the frame arrives: the piece that completes it counts
    path.parseIncoming(kBeep.mid(3) + answer(2, 0x37, {}, 0x91));
    const QList<QByteArray> expected{plain(1, 0x37, {}, 0x90), plain(2, 0x37, {}, 0x91)};
    EXPECT_EQ(path.queue(), expected);
    EXPECT_EQ(queued, expected);
    // Two answers move rx from 9 to 11, and tx follows. frameQueued fires once per queued frame,
    // in the same order as the queue.
    EXPECT_EQ(path.rx(), 11);
    EXPECT_EQ(path.tx(), 11);
    EXPECT_EQ(path.lastStatus(), 0x91);
    EXPECT_TRUE(path.buffer().isEmpty());
    // Exactly one line per frame: the first frame was completed by the second piece, when logIn
    // was already true.
    EXPECT_EQ(debug.size(), 2);
}

} // namespace
