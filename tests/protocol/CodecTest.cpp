// Checksum, stuffing, frame building and frame recognition.
#include <gtest/gtest.h>

#include "protocol/Codec.h"

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

CipherKey testKey()
{
    CipherKey key;
    key.words = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    key.syncSession = 0x1234;
    return key;
}

struct EncodeCase {
    const char *body;
    const char *frame;
};

class EncodeFrameTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeFrameTest, EncodesAndRecognisesItsOwnFrame)
{
    const QByteArray body = hex(GetParam().body);
    const QByteArray frame = hex(GetParam().frame);
    EXPECT_EQ(EncodeFrame(body).toHex(' '), frame.toHex(' '));
    EXPECT_TRUE(IsValidFrame(frame));
    // The checksum rule: body + CHK adds up to 2 modulo 256.
    quint8 sum = FrameChecksum(body);
    for (char c : body)
        sum = quint8(sum + quint8(c));
    EXPECT_EQ(sum, 2);
}

INSTANTIATE_TEST_SUITE_P(Frames, EncodeFrameTest,
                         ::testing::Values(
                             // Sum 0xCD, CHK 0x35.
                             EncodeCase{"01A9030020", "FD01A903002035"},
                             // A body byte 0xFD is sent as FA 03, 0xFA as FA 00, 0xF9 unchanged.
                             EncodeCase{"01FD", "FD01FA0304"}, EncodeCase{"01FA", "FD01FA0007"},
                             EncodeCase{"01F9", "FD01F908"}, EncodeCase{"01FF", "FD01FA0502"},
                             // Checksum bytes of 0xFA or more end with the two-byte stuffed form.
                             EncodeCase{"08", "FD08FA00"},     // CHK = 2 - 8 = 0xFA
                             EncodeCase{"05", "FD05FA03"},     // CHK = 0xFD
                             EncodeCase{"0102", "FD0102FA05"}, // CHK = 0xFF
                             EncodeCase{"FF", "FDFA0503"}));

TEST(EncodeFrame, EmptyBody)
{
    EXPECT_EQ(EncodeFrame({}), hex("FD02"));
}

TEST(Stuffing, StuffUnstuffRules)
{
    EXPECT_EQ(StuffBytes(hex("00F9FAFBFCFDFEFF")), hex("00F9FA00FA01FA02FA03FA04FA05"));
    EXPECT_EQ(UnstuffBytes(hex("00F9FA00FA01FA02FA03FA04FA05")), hex("00F9FAFBFCFDFEFF"));
    // Any follower is added modulo 256; a final lone 0xFA stays 0xFA.
    EXPECT_EQ(UnstuffBytes(hex("FA10")), hex("0A"));
    EXPECT_EQ(UnstuffBytes(hex("01FA")), hex("01FA"));
    EXPECT_EQ(UnstuffBytes(QByteArray()), QByteArray());
}

TEST(Checksum, OnlyTheFirstLenMod256BytesCountForLongBodies)
{
    QByteArray body(258, char(0x01));
    body[0] = char(0x10);
    body[1] = char(0x20);
    // 258 mod 256 = 2: only 0x10 and 0x20 are summed.
    EXPECT_EQ(FrameChecksum(body), quint8(2 - 0x30));
    EXPECT_EQ(FrameChecksum(QByteArray(255, char(1))), quint8(2 - 255));
}

struct ScanCase {
    const char *name;
    const char *raw;
    AnswerScan::State state;
    int rawLength;
    const char *frame; // unstuffed frame expected for Valid/Invalid
};

class ScanAnswerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanAnswerTest, RecognisesTheFirstFrame)
{
    const ScanCase &c = GetParam();
    const AnswerScan scan = ScanAnswer(hex(c.raw));
    EXPECT_EQ(int(scan.state), int(c.state));
    EXPECT_EQ(scan.rawLength, c.rawLength);
    if (c.frame) {
        EXPECT_EQ(scan.frame.toHex(), hex(c.frame).toHex());
    }
}

using S = AnswerScan::State;
INSTANTIATE_TEST_SUITE_P(
    Buffers, ScanAnswerTest,
    ::testing::Values(
        // LEN 0: complete at 6 bytes. Sum 01+11+00+90 = 0xA2, CHK 0x60.
        ScanCase{"Len0Complete", "FD0111009060", S::Valid, 6, "FD0111009060"},
        ScanCase{"Len0WithoutChecksum", "FD01110090", S::Incomplete, 0, nullptr},
        ScanCase{"Empty", "", S::Incomplete, 0, nullptr},
        ScanCase{"OnlyStart", "FD", S::Incomplete, 0, nullptr},
        // 01 15 02 AA BB 90: 8-bit sum 0x0D, CHK 0xF5.
        ScanCase{"WithData", "FD011502AABB90F5", S::Valid, 8, "FD011502AABB90F5"},
        ScanCase{"FollowingBytesAreLeft", "FD011502AABB90F5FD0111", S::Valid, 8, "FD011502AABB90F5"},
        ScanCase{"WrongChecksum", "FD011502AABB90F4", S::Invalid, 8, "FD011502AABB90F4"},
        // FA 10 unstuffs to 0x0A (here the status): the checksum over the unstuffed bytes is
        // right (01+11+00+0A = 0x1C, CHK 0xE6) but the encoding is not canonical.
        ScanCase{"NonCanonicalStuffing", "FD011100FA10E6", S::Invalid, 7, "FD0111000AE6"},
        // The checksum 0xFD arrives as FA 03; a buffer ending with the lone FA waits.
        ScanCase{"SplitStuffedPair", "FD011100F3FA", S::Incomplete, 0, nullptr},
        ScanCase{"StuffedChecksum", "FD011100F3FA03", S::Valid, 7, "FD011100F3FD"},
        ScanCase{"StrayBytes", "0102FD0111", S::NotAFrame, 2, nullptr},
        ScanCase{"NoStartAtAll", "010203", S::NotAFrame, 3, nullptr},
        // A start byte before the announced end: the first frame is cut short.
        ScanCase{"CutShortByStart", "FD011504AAFD0111009060", S::Invalid, 5, "FD011504AA"},
        ScanCase{"CutShortAfterEscape", "FD011504FAFD", S::Invalid, 5, "FD011504"},
        // LEN 255 announced: incomplete, not an error.
        ScanCase{"LongLengthAnnounced", "FD0115FA05AA", S::Incomplete, 0, nullptr}),
    [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

TEST(ScanAnswer, LongestAnswerIsRecognised)
{
    QByteArray body;
    body.append(char(0x01)).append(char(0x15)).append(char(0xFF));
    for (int i = 0; i < 255; ++i)
        body.append(char(i));
    body.append(char(0x90));
    const QByteArray raw = EncodeFrame(body);
    for (qsizetype cut = 0; cut < raw.size(); ++cut)
        EXPECT_EQ(ScanAnswer(raw.left(cut)).state, S::Incomplete) << cut;
    const AnswerScan scan = ScanAnswer(raw);
    EXPECT_EQ(scan.state, S::Valid);
    EXPECT_EQ(scan.rawLength, raw.size());
    EXPECT_EQ(scan.frame.size(), 255 + 6);
}

TEST(ScanCommand, CommandLengthComesFromP3)
{
    const QByteArray frame = EncodeFrame(hex("01A1000003AABBCC"));
    const AnswerScan scan = ScanCommand(frame + hex("FD"));
    EXPECT_EQ(scan.state, S::Valid);
    EXPECT_EQ(scan.rawLength, frame.size());
    EXPECT_EQ(ScanCommand(frame.left(frame.size() - 1)).state, S::Incomplete);
}

TEST(IsValidFrame, RejectsBrokenBuffers)
{
    EXPECT_FALSE(IsValidFrame(QByteArray()));
    EXPECT_FALSE(IsValidFrame(hex("FD")));
    EXPECT_FALSE(IsValidFrame(hex("0001A903002035")));
    EXPECT_FALSE(IsValidFrame(hex("FD01A903002036")));
    EXPECT_FALSE(IsValidFrame(hex("FD01A9030020350001"))); // a byte too many
    EXPECT_FALSE(IsValidFrame(hex("FD01A9FD03002035")));   // a start byte inside
    EXPECT_FALSE(IsValidFrame(hex("FD011100FA10E6")));
    EXPECT_TRUE(IsValidFrame(hex("FD01A903002035")));
}

// The recognisers check a frame on the fly; they must judge every byte string exactly as
// "re-encoding its unstuffed body gives the same bytes" does, stuffing corners included.
TEST(IsValidFrame, AgreesWithReencodingOnRandomBuffers)
{
    SeededRandom random(42);
    const auto reference = [](const QByteArray &raw) {
        if (raw.size() < 3 || quint8(raw[0]) != kFrameStart)
            return false;
        const QByteArray unstuffed = UnstuffBytes(raw.mid(1));
        return unstuffed.size() >= 2 && EncodeFrame(unstuffed.left(unstuffed.size() - 1)) == raw;
    };
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray body;
        const int size = 1 + random.next() % 12;
        for (int i = 0; i < size; ++i)
            // Mostly bytes near the escape, where stuffing goes wrong.
            body.append(char(random.next() % 3 == 0 ? random.next() : 0xF8 + random.next() % 8));
        QByteArray raw = EncodeFrame(body);
        if (round % 2) {
            // One byte changed, dropped or added.
            const int at = random.next() % raw.size();
            switch (random.next() % 3) {
            case 0:
                raw[at] = char(0xF8 + random.next() % 8);
                break;
            case 1:
                raw.remove(at, 1);
                break;
            default:
                raw.insert(at, char(0xF8 + random.next() % 8));
            }
        }
        const bool expected = reference(raw);
        valid += expected;
        ASSERT_EQ(IsValidFrame(raw), expected) << raw.toHex().constData();
        if (raw.size() >= 3)
            ASSERT_EQ(IsEncodedFrame(UnstuffBytes(raw), raw), expected) << raw.toHex().constData();
    }
    EXPECT_GT(valid, 10000); // the untouched half, at least
}

TEST(BuildCommandFrame, PlainAndProtected)
{
    const CipherKey key = testKey();
    SeededRandom random(1);
    quint16 session = 7;
    EXPECT_EQ(BuildCommandFrame(1, 0xA9, 3, 0, 0x20, {}, false, session, key, random), hex("FD01A903002035"));
    EXPECT_EQ(session, 7);
    // INS below 0x80 stays plain even when protection is asked for.
    EXPECT_EQ(BuildCommandFrame(1, 0x37, 0, 2, 0, {}, true, session, key, random),
              EncodeFrame(hex("0137000200")));

    const QByteArray frame = BuildCommandFrame(4, 0xA1, 0, 8, 3, hex("010203"), true, session, key, random);
    const AnswerScan scan = ScanCommand(frame);
    ASSERT_EQ(scan.state, S::Valid);
    QByteArray command = scan.frame.mid(2, scan.frame.size() - 3);
    EXPECT_EQ(quint8(command[3]), 14);
    ASSERT_TRUE(UnprotectCommand(command, session, key));
    // The reader gets the data with its pad byte: the odd length is not on the wire.
    EXPECT_EQ(command.toHex(), QByteArray("a100080401020300"));

    // Too much data for the protected form: nothing is built.
    EXPECT_TRUE(
        BuildCommandFrame(4, 0xD0, 0, 0, 249, QByteArray(249, 'x'), true, session, key, random).isEmpty());
}

TEST(BuildAnswerFrame, PlainAndProtected)
{
    const CipherKey key = testKey();
    SeededRandom random(2);
    EXPECT_EQ(BuildAnswerFrame(1, 0x11, {}, 0x90, false, 0, key, random), hex("FD0111009060"));
    const QByteArray data = hex("0102030405");
    // INS 0x18 stays plain under protection.
    EXPECT_EQ(BuildAnswerFrame(1, 0x18, data, 0x90, true, 9, key, random),
              BuildAnswerFrame(1, 0x18, data, 0x90, false, 9, key, random));

    const AnswerScan scan = ScanAnswer(BuildAnswerFrame(1, 0x15, data, 0x90, true, 9, key, random));
    ASSERT_EQ(scan.state, S::Valid);
    EXPECT_EQ(quint8(scan.frame[3]), 15);
    QByteArray frame = scan.frame;
    ASSERT_TRUE(UnprotectAnswer(frame, 9, key));
    EXPECT_EQ(frame.mid(3, 7), hex("05") + data + hex("90"));
}

} // namespace
