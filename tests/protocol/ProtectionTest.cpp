// The protection layer: block routine, command and answer protection on both sides.
#include <gtest/gtest.h>

#include <vector>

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

// Hands out a fixed list of bytes, then zeros.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<quint8> bytes) : bytes_(std::move(bytes)) {}
    quint8 next() override { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }

private:
    std::vector<quint8> bytes_;
    size_t pos_ = 0;
};

// The block routine written out independently, round by round, as the reader firmware
// documents it: three added terms per half-round.
void referenceBlock(quint32 &v0, quint32 &v1, const std::array<quint32, 4> &k)
{
    quint32 sum = 0;
    for (int i = 0; i < 32; ++i) {
        const quint32 a = ((v1 << 4) ^ (v1 >> 5));
        v0 = v0 + a + (v1 ^ sum) + k[sum & 3];
        sum = sum + 0x9E3779B9u;
        const quint32 b = ((v0 << 4) ^ (v0 >> 5));
        v1 = v1 + b + (v0 ^ sum) + k[(sum >> 11) & 3];
    }
}

TEST(Cipher, BlockAndKeystreamLayout)
{
    const CipherKey key = testKey();
    quint32 a0 = 0x01020304u, a1 = 0x05060708u;
    quint32 b0 = a0, b1 = a1;
    EncipherBlock(a0, a1, key);
    referenceBlock(b0, b1, key.words);
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a1, b1);
    EXPECT_NE(a0, 0x01020304u);

    // v0 = T0..T3, v1 = T4 T5 and the session value; output most significant first.
    const quint8 nonce[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    quint32 w0 = 0x01020304u, w1 = 0x0506ABCDu;
    referenceBlock(w0, w1, key.words);
    const auto ks = Keystream(nonce, 0xABCD, key);
    const std::array<quint8, 8> expected = {quint8(w0 >> 24), quint8(w0 >> 16), quint8(w0 >> 8), quint8(w0),
                                            quint8(w1 >> 24), quint8(w1 >> 16), quint8(w1 >> 8), quint8(w1)};
    EXPECT_EQ(ks, expected);
}

TEST(Random, SeededIsRepeatableAndInRange)
{
    SeededRandom a(42), b(42), c(43);
    int differences = 0;
    std::array<int, 253> seen{};
    for (int i = 0; i < 20000; ++i) {
        const quint8 x = a.next();
        EXPECT_EQ(x, b.next());
        ASSERT_LE(x, 252);
        ++seen[x];
        differences += x != c.next();
    }
    EXPECT_GT(differences, 19000);
    for (int count : seen)
        EXPECT_GT(count, 0);
    SystemRandom system;
    for (int i = 0; i < 1000; ++i)
        ASSERT_LE(system.next(), 252);
}

struct ProtectCase {
    const char *name;
    const char *command; // INS P1 P2 P3 DATA
    int p3;              // P3 after protection
    int n;               // n byte of the nonce (low nibble for n = 8)
};

class ProtectCommandTest : public ::testing::TestWithParam<ProtectCase> {};

TEST_P(ProtectCommandTest, LayoutAndReaderSideRoundTrip)
{
    const ProtectCase &c = GetParam();
    const CipherKey key = testKey();
    const QByteArray command = hex(c.command);
    SeededRandom random(7);
    quint16 session = 0x0102;
    const QByteArray protectedCommand = ProtectCommand(command, session, key, random);
    EXPECT_EQ(session, 0x0102);

    ASSERT_EQ(protectedCommand.size(), 4 + c.p3);
    EXPECT_EQ(protectedCommand.left(3), command.left(3)); // INS P1 P2 in clear
    EXPECT_EQ(quint8(protectedCommand[3]), c.p3);
    const quint8 nByte = quint8(protectedCommand[4 + 5]);
    if (c.n == 8)
        EXPECT_EQ(nByte & 0x0F, 8);
    else
        EXPECT_EQ(nByte, c.n);
    for (int i : {0, 2, 4})
        EXPECT_LE(quint8(protectedCommand[4 + i]), 252); // R0, R1, R2

    QByteArray readerSide = protectedCommand;
    quint16 readerSession = 0x0102;
    ASSERT_TRUE(UnprotectCommand(readerSide, readerSession, key));
    QByteArray expected = command;
    if ((expected.size() - 4) % 2)
        expected.append('\0');
    expected[3] = char(expected.size() - 4);
    EXPECT_EQ(readerSide.toHex(), expected.toHex());
    EXPECT_EQ(readerSession, 0x0102);

    // The reader on another session cannot read it. When m is a multiple of 16 every
    // keystream byte enters X0/X1 an even number of times, so the check cannot see the
    // session (see ParityIsBlindWhenMIsAMultipleOf16).
    const int m = c.p3 - 6;
    if (m % 16 != 0) {
        QByteArray other = protectedCommand;
        quint16 otherSession = 0x0103;
        EXPECT_FALSE(UnprotectCommand(other, otherSession, key));
        EXPECT_EQ(other, protectedCommand);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProtectCommandTest,
    ::testing::Values(ProtectCase{"Sixteen", "A1000110000102030405060708090A0B0C0D0E0F", 22, 16},
                      // 3 bytes: pad to 4 with 0x00, then to 8 with random bytes.
                      ProtectCase{"ThreeOdd", "A1000103AABBCC", 14, 4},
                      ProtectCase{"NoData", "A9070100", 14, 0},
                      ProtectCase{"Seven", "A900000701020304050607", 14, 8},
                      ProtectCase{"Eight", "A8000008 0102030405060708", 14, 8},
                      ProtectCase{"Nine", "C1C100090102030405060708F9", 16, 10},
                      ProtectCase{"LongestPossible",
                                  "D0000000"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                                  "000102030405060708090A0B0C0D0E0F1011121314151617",
                                  254, 248}),
    [](const ::testing::TestParamInfo<ProtectCase> &info) { return std::string(info.param.name); });

// A property of the wire format the reader shares: with 16, 32, ... enciphered bytes the
// X0/X1 check passes for any session, and the reader reads garbage data.
TEST(UnprotectCommand, ParityIsBlindWhenMIsAMultipleOf16)
{
    const CipherKey key = testKey();
    SeededRandom random(4);
    quint16 session = 0x0102;
    const QByteArray command = hex("A1000110") + QByteArray(16, '\x42');
    QByteArray received = ProtectCommand(command, session, key, random);
    quint16 readerSession = 0x0103;
    EXPECT_TRUE(UnprotectCommand(received, readerSession, key));
    EXPECT_NE(received, command);
}

TEST(ProtectCommand, PlainInstructionsAndTooLongData)
{
    const CipherKey key = testKey();
    SeededRandom random(1);
    quint16 session = 5;
    for (const char *plain : {"37000200", "11000008", "", "7F01020304"})
        EXPECT_EQ(ProtectCommand(hex(plain), session, key, random), hex(plain));
    EXPECT_EQ(session, 5);

    QByteArray tooLong = hex("D0000000") + QByteArray(249, '\x11');
    EXPECT_TRUE(ProtectCommand(tooLong, session, key, random).isEmpty());
    EXPECT_EQ(session, 5);
}

TEST(ProtectCommand, NEightIsSentWithRandomHighBits)
{
    const CipherKey key = testKey();
    // R0 = 1, R1 = 2, R2 = 3, then r = 0xB7: n byte = 8 + 0xB0.
    ScriptedRandom random({1, 2, 3, 0xB7});
    quint16 session = 0x4455;
    const QByteArray command = hex("A800000811223344556677 88");
    const QByteArray out = ProtectCommand(command, session, key, random);
    ASSERT_EQ(out.size(), 4 + 14);
    // X0 = 11^33^55^77 = 00, X1 = 22^44^66^88 = 88.
    EXPECT_EQ(out.mid(4, 6), hex("010002880 3B8"));
    // Enciphered data: plain XOR keystream of (T, session).
    const auto ks = Keystream(reinterpret_cast<const quint8 *>(out.constData() + 4), 0x4455, key);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(quint8(out[10 + i]) ^ ks[i], quint8(command[4 + i]));
    QByteArray back = out;
    ASSERT_TRUE(UnprotectCommand(back, session, key));
    EXPECT_EQ(back, command);
}

TEST(ProtectCommand, SynchronisationSetsTheNewSession)
{
    const CipherKey key = testKey();
    // Random pad D[0..7], then R0, R1, R2.
    ScriptedRandom random({0x10, 1, 2, 3, 4, 5, 6, 0x2A, 0x50, 0x60, 0x70});
    quint16 session = 0x9999;
    const QByteArray out = ProtectCommand(hex("E0000000"), session, key, random);
    ASSERT_EQ(out.size(), 4 + 14);
    EXPECT_EQ(quint8(out[3]), 14);
    EXPECT_EQ(session, 0x2A10);       // D[7] * 256 + D[0]
    EXPECT_EQ(quint8(out[4 + 5]), 0); // n = 0
    // Enciphered with the synchronisation constant, whatever the session was.
    const auto ks = Keystream(reinterpret_cast<const quint8 *>(out.constData() + 4), key.syncSession, key);
    EXPECT_EQ(quint8(out[10]) ^ ks[0], 0x10);
    EXPECT_EQ(quint8(out[17]) ^ ks[7], 0x2A);

    // The reader learns the new session from it, whatever session it had.
    QByteArray readerSide = out;
    quint16 readerSession = 0x0001;
    ASSERT_TRUE(UnprotectCommand(readerSide, readerSession, key));
    EXPECT_EQ(readerSession, 0x2A10);
    EXPECT_EQ(readerSide, hex("E0000000"));

    // Data given with E0 is ignored.
    SeededRandom seeded(3);
    const QByteArray withData = ProtectCommand(hex("E0000002AABB"), session, key, seeded);
    EXPECT_EQ(withData.size(), 18);
}

TEST(UnprotectCommand, RejectsBrokenLayouts)
{
    const CipherKey key = testKey();
    SeededRandom random(9);
    quint16 session = 0x0505;
    const QByteArray good = ProtectCommand(hex("A9030004 01020304"), session, key, random);
    struct Mutation {
        const char *what;
        QByteArray bytes;
    };
    QByteArray wrongP3 = good;
    wrongP3[3] = char(15);
    QByteArray flippedX0 = good;
    flippedX0[5] = char(quint8(flippedX0[5]) ^ 1);
    QByteArray flippedData = good;
    flippedData[12] = char(quint8(flippedData[12]) ^ 0x40);
    QByteArray wrongN = good;
    wrongN[9] = char(6);
    const Mutation cases[] = {{"short", good.left(12)}, {"wrong P3", wrongP3}, {"X0", flippedX0},
                              {"data", flippedData},    {"n", wrongN},         {"odd m", good + 'x'},
                              {"empty", QByteArray()}};
    for (const Mutation &m : cases) {
        QByteArray bytes = m.bytes;
        quint16 s = 0x0505;
        EXPECT_FALSE(UnprotectCommand(bytes, s, key)) << m.what;
        EXPECT_EQ(bytes, m.bytes) << m.what;
        EXPECT_EQ(s, 0x0505) << m.what;
    }
    QByteArray plain = hex("3700020 0");
    quint16 s = 1;
    EXPECT_TRUE(UnprotectCommand(plain, s, key));
}

TEST(UnprotectAnswer, WrongSessionLeavesHeaderAndTrailer)
{
    const CipherKey key = testKey();
    SeededRandom random(11);
    const QByteArray data = hex("0102030405060708090A0B");
    const AnswerScan scan = ScanAnswer(BuildAnswerFrame(3, 0x15, data, 0x90, true, 0x0200, key, random));
    ASSERT_EQ(scan.state, AnswerScan::State::Valid);
    const QByteArray received = scan.frame;

    QByteArray frame = received;
    EXPECT_FALSE(UnprotectAnswer(frame, 0x0201, key));
    EXPECT_EQ(frame.toHex(), (received.left(4) + received.right(2)).toHex());
    EXPECT_EQ(quint8(frame[3]), 10 + data.size()); // LEN left as received

    // Same low byte, other high byte: the keystream differs, the check fails too.
    frame = received;
    EXPECT_FALSE(UnprotectAnswer(frame, 0x0300, key));

    frame = received;
    ASSERT_TRUE(UnprotectAnswer(frame, 0x0200, key));
    EXPECT_EQ(frame.toHex(), (hex("FD03150B") + data + received.right(2)).toHex());
}

TEST(UnprotectAnswer, ShortBodies)
{
    const CipherKey key = testKey();
    // Body of 9 bytes: fails, keeps FD NUM INS LEN STATUS CHK.
    QByteArray frame = hex("FD011509 010203040506070809 90AA");
    EXPECT_FALSE(UnprotectAnswer(frame, 0, key));
    EXPECT_EQ(frame, hex("FD01150990AA"));
    // Exactly the check bytes, no data: success with LEN 0.
    SeededRandom random(5);
    QByteArray empty = hex("FD01150A") + ProtectAnswerData({}, 0x77, key, random) + hex("9011");
    ASSERT_TRUE(UnprotectAnswer(empty, 0x77, key));
    EXPECT_EQ(empty, hex("FD0115009011"));
    // Too short to hold a header and a trailer: left alone.
    QByteArray tiny = hex("FD0115");
    EXPECT_FALSE(UnprotectAnswer(tiny, 0, key));
    EXPECT_EQ(tiny, hex("FD0115"));
}

// Property: whatever the body and the session, the tool side and the reader side agree.
TEST(ProtectionRoundTrip, RandomBodiesAndSessions)
{
    const CipherKey key = testKey();
    SeededRandom draw(20240315);
    SeededRandom random(99);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        const int length = draw.next() % (kMaxProtectedCommandData + 1);
        QByteArray data;
        for (int i = 0; i < length; ++i)
            data.append(char(draw.next()));
        const quint16 session = quint16((draw.next() << 8) | draw.next());
        const quint8 ins = quint8(0x80 + draw.next() % 0x60); // 0x80..0xDF: never E0
        const QByteArray command = QByteArray(1, char(ins)) + hex("0102") + char(length) + data;

        quint16 toolSession = session;
        const QByteArray sent = ProtectCommand(command, toolSession, key, random);
        ASSERT_FALSE(sent.isEmpty());
        QByteArray received = sent;
        quint16 readerSession = session;
        ASSERT_TRUE(UnprotectCommand(received, readerSession, key)) << iteration;
        QByteArray padded = data;
        if (padded.size() % 2)
            padded.append('\0');
        ASSERT_EQ(received, QByteArray(1, char(ins)) + hex("0102") + char(padded.size()) + padded)
            << iteration;

        // The answer carrying the same data (as much as LEN allows) back.
        const QByteArray answerData = data.left(kMaxProtectedAnswerData);
        const QByteArray raw = BuildAnswerFrame(7, ins, answerData, 0x90, true, session, key, random);
        const AnswerScan scan = ScanAnswer(raw);
        ASSERT_EQ(scan.state, AnswerScan::State::Valid) << iteration;
        ASSERT_EQ(scan.rawLength, raw.size());
        QByteArray frame = scan.frame;
        if (answerData.isEmpty()) { // LEN 0 answers are never protected
            ASSERT_EQ(frame.size(), 6);
            continue;
        }
        ASSERT_TRUE(UnprotectAnswer(frame, session, key)) << iteration;
        ASSERT_EQ(frame.mid(4, frame.size() - 6), answerData) << iteration;
        ASSERT_EQ(quint8(frame[3]), answerData.size());
        ASSERT_EQ(frame.size(), answerData.size() + 6);
    }
}

TEST(ProtectionRoundTrip, SynchronisationWithManySeeds)
{
    const CipherKey key = testKey();
    for (quint32 seed = 0; seed < 200; ++seed) {
        SeededRandom random(seed);
        quint16 toolSession = quint16(seed * 977);
        QByteArray command = ProtectCommand(hex("E0000000"), toolSession, key, random);
        quint16 readerSession = quint16(seed * 13);
        ASSERT_TRUE(UnprotectCommand(command, readerSession, key));
        ASSERT_EQ(readerSession, toolSession);
    }
}

} // namespace
