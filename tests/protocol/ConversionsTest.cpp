// Hex and colon-hex texts, 6-bit packing, packed date/time, dotted addresses.
#include <gtest/gtest.h>

#include "protocol/Conversions.h"
#include "protocol/Text.h"

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Each formatter puts its separator before every byte rather than between bytes, so one byte gives
// ":00" and no bytes give an empty text. Digits always come out upper-case, even from the
// lower-case 0a in the input.
TEST(HexTexts, BytesToText)
{
    const QByteArray bytes = hex("A9030020FF0a");
    EXPECT_EQ(BytesToColonHex(bytes), ":A9:03:00:20:FF:0A");
    EXPECT_EQ(BytesToHex(bytes), "A9030020FF0A");
    EXPECT_EQ(BytesToSeparatedHex(bytes, u' '), " A9 03 00 20 FF 0A");
    EXPECT_EQ(BytesToSeparatedHex(bytes, u'-'), "-A9-03-00-20-FF-0A");
    EXPECT_EQ(BytesToColonHex({}), "");
    EXPECT_EQ(BytesToHex({}), "");
    EXPECT_EQ(BytesToColonHex(QByteArray(1, '\0')), ":00");
    // The frame log lines: the lead, then the frame.
    EXPECT_EQ(ColonHexLine(u">#> ", bytes), ">#> :A9:03:00:20:FF:0A");
    // With no bytes, ColonHexLine leaves just the lead. With an empty lead, the line starts at the
    // first colon.
    EXPECT_EQ(ColonHexLine(u"<< ", {}), "<< ");
    EXPECT_EQ(ColonHexLine({}, hex("FDFEFF")), ":FD:FE:FF");
}

struct ColonCase {
    const char *text;
    const char *bytes;
};

class ColonHexToBytesTest : public ::testing::TestWithParam<ColonCase> {};

TEST_P(ColonHexToBytesTest, Reads)
{
    // Both sides are compared as hex text, so a failure prints readable bytes instead of raw
    // characters.
    EXPECT_EQ(ColonHexToBytes(QString::fromUtf8(GetParam().text)).toHex(), hex(GetParam().bytes).toHex())
        << GetParam().text;
}

// Each colon starts a byte made from the next two characters, and any character that is not a hex
// digit, a colon included, counts as 0. Anything up to the next colon is skipped, including text
// before the first colon and extra digits after the pair. Traced: ":3:00" reads '3' and ':' as
// 0x30, then 0x00. ":123" gives 0x12 and drops the 3. "A90300" has no colon and gives nothing.
INSTANTIATE_TEST_SUITE_P(Texts, ColonHexToBytesTest,
                         ::testing::Values(ColonCase{":A9:03:00:20", "A9030020"}, ColonCase{":a9:03", "A903"},
                                           // One digit: the next colon is the low nibble (0).
                                           ColonCase{":3:00", "3000"}, ColonCase{"A90300", ""},
                                           ColonCase{"", ""}, ColonCase{":", "00"}, ColonCase{":F", "F0"},
                                           ColonCase{"::", "0000"}, ColonCase{":G1:ZZ", "0100"},
                                           ColonCase{" :12 :34", "1234"}, ColonCase{":1é:é1", "1001"},
                                           ColonCase{":123", "12"}));

struct NormaliseCase {
    const char *text;
    const char *expected;
};

class NormaliseColonHexTest : public ::testing::TestWithParam<NormaliseCase> {};

// Only 0-9 and upper-case A-F survive; lower-case letters and non-ASCII digits are dropped. The
// survivors are grouped in pairs, each after a colon, and an odd last digit stands alone. Traced:
// "a9 03" keeps 9, 0 and 3, giving ":90:3". With no digits at all the result is a single colon.
TEST_P(NormaliseColonHexTest, Normalises)
{
    EXPECT_EQ(NormaliseColonHex(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, NormaliseColonHexTest,
                         ::testing::Values(NormaliseCase{"A90300", ":A9:03:00"},
                                           NormaliseCase{"A93", ":A9:3"},
                                           // The lower-case a is dropped.
                                           NormaliseCase{"a9 03", ":90:3"}, NormaliseCase{"", ":"},
                                           NormaliseCase{"xyz", ":"}, NormaliseCase{":A9:03", ":A9:03"},
                                           NormaliseCase{"1", ":1"}, NormaliseCase{"٣1", ":1"}));

struct HexValueCase {
    const char *text;
    int byte;
    quint32 integer;
};

class HexValueTest : public ::testing::TestWithParam<HexValueCase> {};

// Both functions shift in one hex digit per character and keep only the low 8 or 32 bits. "1FF"
// gives 0xFF and 0x1FF, and "123456789" gives 0x89 and 0x23456789. A non-digit such as G shifts in
// 0. HexToByte reads lower case, while HexToInt treats it as 0.
TEST_P(HexValueTest, Accumulates)
{
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(HexToByte(text), GetParam().byte) << GetParam().text;
    EXPECT_EQ(HexToInt(text), GetParam().integer) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, HexValueTest,
                         ::testing::Values(HexValueCase{"1FF", 0xFF, 0x1FF}, HexValueCase{"", 0, 0},
                                           HexValueCase{"G1", 0x01, 0x01}, HexValueCase{"A9", 0xA9, 0xA9},
                                           // HexToInt does not upper-case: a and f count 0.
                                           HexValueCase{"a9", 0xA9, 0x09}, HexValueCase{"ff", 0xFF, 0x00},
                                           HexValueCase{"123456789", 0x89, 0x23456789},
                                           HexValueCase{"FFFFFFFF", 0xFF, 0xFFFFFFFFu}));

TEST(FilterDigits, HexAndDecimal)
{
    // In hex mode, letters A-F of either case are upper-cased and kept with the digits. In decimal
    // mode only ASCII 0-9 remain.
    EXPECT_EQ(FilterDigits("a1:B2 zz-9f", true), "A1B29F");
    EXPECT_EQ(FilterDigits("a1:B2 zz-9f", false), "129");
    EXPECT_EQ(FilterDigits("", true), "");
    EXPECT_EQ(FilterDigits(QString::fromUtf8("é٣5"), false), "5");
}

struct PackCase {
    const char *text;
    const char *packed;
    const char *unpacked;
};

class SixBitTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(SixBitTest, PacksAndUnpacks)
{
    const PackCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QByteArray packed = Pack6Bit(text);
    EXPECT_EQ(packed.toHex(), hex(c.packed).toHex()) << c.text;
    // Each character takes 6 bits, so n characters pack into ceil(6n/8) bytes; for example, 3
    // characters need 18 bits and so 3 bytes.
    EXPECT_EQ(packed.size(), (text.size() * 6 + 7) / 8);
    EXPECT_EQ(Unpack6Bit(packed), QString::fromUtf8(c.unpacked)) << c.text;
    // The Windows-1252 byte form packs the same (for texts Windows-1252 can hold).
    if (Cp1252ToString(StringToCp1252(text)) == text) {
        EXPECT_EQ(Pack6Bit(StringToCp1252(text)), packed);
    }
}

// A character c is packed as c - 0x20, most significant bit first. "A" is 0x41 - 0x20 = 100001,
// which, left-aligned in a byte, gives 10000100 = 0x84. "AB" appends 100010, giving 0x86 0x20.
// Unpacking reads floor(8n/6) characters and drops one trailing space, so the fourth character of
// "ABC" in 3 bytes is lost.
INSTANTIATE_TEST_SUITE_P(
    Texts, SixBitTest,
    ::testing::Values(PackCase{"A", "84", "A"}, // one 6-bit group: the 2 spare bits are ignored
                      PackCase{"AB", "8620", "AB"},
                      // 24 bits: ABC and a space, the space is removed.
                      PackCase{"ABC", "8628C0", "ABC"}, PackCase{"ABCD", "8628E4", "ABCD"},
                      PackCase{"abc", "8628C0", "ABC"}, PackCase{"", "", ""},
                      // Characters outside 0x20..0x5F pack as spaces (accents are upper-cased
                      // first, which keeps them outside).
                      PackCase{"A{B", "840880", "A B"}, PackCase{"éA", "0210", " A"},
                      PackCase{"_", "FC", "_"}, PackCase{"€A", "0210", " A"}, PackCase{"中A", "0210", " A"},
                      PackCase{"A  ", "840000", "A  "}));

TEST(SixBit, UnpackCounts)
{
    EXPECT_EQ(Unpack6Bit({}), "");
    // n bytes give floor(8n / 6) characters.
    EXPECT_EQ(Unpack6Bit(hex("FFFFFFFF")).size(), 5);
    // 32 set bits give five groups of 0x3F, and each unpacks as 0x3F + 0x20 = '_'.
    EXPECT_EQ(Unpack6Bit(hex("FFFFFFFF")), "_____");
    EXPECT_EQ(Unpack6Bit(hex("000000")), "   "); // four spaces, one removed
}

TEST(PackedDateTime, Examples)
{
    const QDateTime march(QDate(2024, 3, 15), QTime(10, 30));
    // Layout: year code in bits 20-23, month in 16-19, day in 11-15, hour in 6-10 and minute in
    // 0-5. Traced: 8<<20 + 3<<16 + 15<<11 + 10<<6 + 30 = 0x800000 + 0x30000 + 0x7800 + 0x280 +
    // 0x1E = 0x837A9E.
    EXPECT_EQ(EncodePackedDateTime(march), 0x837A9Eu);
    EXPECT_EQ((EncodePackedDateTime(march) >> 20) & 0xF, 8u);
    EXPECT_EQ(DecodePackedDateTime(0x837A9E), march);

    // Seconds are not kept.
    EXPECT_EQ(EncodePackedDateTime(QDateTime(QDate(2024, 3, 15), QTime(10, 30, 59, 999))), 0x837A9Eu);

    // 2040 is coded 7 and reads back as 2023.
    const quint32 far = EncodePackedDateTime(QDateTime(QDate(2040, 6, 1), QTime(8, 0)));
    EXPECT_EQ(far >> 20, 7u);
    EXPECT_EQ(DecodePackedDateTime(far), QDateTime(QDate(2023, 6, 1), QTime(8, 0)));

    struct YearCase {
        int year;
        int code;
        int decoded;
    };
    // For 2021 to 2036 the code is (year - 2016) mod 16. Codes 5-15 decode as 2016 + code, and
    // codes 0-4 decode as 2032 + code. The outside years checked here (2020, 2037, 2040) get code
    // 7, which decodes as 2023.
    for (const YearCase &y : {YearCase{2021, 5, 2021}, YearCase{2031, 15, 2031}, YearCase{2032, 0, 2032},
                              YearCase{2036, 4, 2036}, YearCase{2020, 7, 2023}, YearCase{2037, 7, 2023}}) {
        const quint32 v = EncodePackedDateTime(QDateTime(QDate(y.year, 1, 2), QTime(3, 4)));
        EXPECT_EQ(int(v >> 20), y.code) << y.year;
        EXPECT_EQ(DecodePackedDateTime(v).date().year(), y.decoded) << y.year;
    }
    // An invalid QDateTime packs as 0, which decodes back to a null QDateTime.
    EXPECT_EQ(EncodePackedDateTime(QDateTime()), 0u);
}

TEST(PackedDateTime, InvalidCombinationsGiveNull)
{
    // Fields go at the encoder's bit positions, so each case breaks just one field. Code 8 is 2024
    // and code 9 is 2025.
    auto pack = [](int code, int month, int day, int hour, int minute) {
        return quint32(code << 20 | month << 16 | day << 11 | hour << 6 | minute);
    };
    EXPECT_TRUE(DecodePackedDateTime(0).isNull());
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 0, 1, 0, 0)).isNull());   // month 0
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 13, 1, 0, 0)).isNull());  // month 13
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 1, 0, 0, 0)).isNull());   // day 0
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 2, 30, 0, 0)).isNull());  // 30 February
    EXPECT_TRUE(DecodePackedDateTime(pack(9, 2, 29, 0, 0)).isNull());  // 2025 is not leap
    EXPECT_FALSE(DecodePackedDateTime(pack(8, 2, 29, 0, 0)).isNull()); // 2024 is
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 1, 1, 24, 0)).isNull());  // hour 24
    EXPECT_TRUE(DecodePackedDateTime(pack(8, 1, 1, 0, 60)).isNull());  // minute 60
    EXPECT_EQ(DecodePackedDateTime(0xFF000000u | pack(8, 3, 15, 10, 30)),
              QDateTime(QDate(2024, 3, 15), QTime(10, 30))); // bits above 23 are ignored
}

struct OctetCase {
    const char *text;
    int k;
    int octet;
};

class IpOctetTest : public ::testing::TestWithParam<OctetCase> {};

TEST_P(IpOctetTest, Reads)
{
    // k counts the dotted fields from 1, and 255 is returned for k outside 1-4 and for any field
    // that is empty, missing, non-numeric or too large to read.
    EXPECT_EQ(IpOctet(QString::fromUtf8(GetParam().text), GetParam().k), GetParam().octet)
        << GetParam().text << " k=" << GetParam().k;
}

// A number is kept modulo 256, so 300 gives 44 and -1 gives 0xFF. Only three characters are read
// after the third dot, so "4567" gives 456 mod 256 = 200 = 0xC8, while "4x" fails.
INSTANTIATE_TEST_SUITE_P(Addresses, IpOctetTest,
                         ::testing::Values(OctetCase{"192.168.0.9", 1, 192}, OctetCase{"192.168.0.9", 2, 168},
                                           OctetCase{"192.168.0.9", 3, 0}, OctetCase{"192.168.0.9", 4, 9},
                                           OctetCase{"192.168.0.9", 0, 255}, OctetCase{"192.168.0.9", 5, 255},
                                           // Truncated to 8 bits.
                                           OctetCase{"300.1.1.1", 1, 44}, OctetCase{"-1.1.1.1", 1, 255},
                                           // At most 3 characters after the third dot.
                                           OctetCase{"1.2.3.4567", 4, 0xC8}, OctetCase{"1.2.3.", 4, 255},
                                           OctetCase{"1.2.3", 4, 255}, OctetCase{"1.x.3.4", 2, 255},
                                           OctetCase{"1..3.4", 2, 255}, OctetCase{"10", 1, 255},
                                           OctetCase{"", 1, 255}, OctetCase{"1.2.3.4x", 4, 255},
                                           OctetCase{"99999999999.1.1.1", 1, 255}));

TEST(IpToColonHex, Examples)
{
    // The result is empty unless the text has exactly three dots and at least 7 characters. Past
    // that check, each octet comes from IpOctet, so a bad field becomes FF instead of emptying the
    // result.
    EXPECT_EQ(IpToColonHex("192.168.0.9"), ":C0:A8:00:09");
    EXPECT_EQ(IpToColonHex("10.0.0.1"), ":0A:00:00:01");
    EXPECT_EQ(IpToColonHex("10.0.1"), "");
    EXPECT_EQ(IpToColonHex("1.2.3.4"), ":01:02:03:04");
    EXPECT_EQ(IpToColonHex("1.2.3."), ""); // 6 characters
    EXPECT_EQ(IpToColonHex("1.2.3.4.5"), "");
    EXPECT_EQ(IpToColonHex("a.b.c.d.."), "");
    EXPECT_EQ(IpToColonHex("a.bb.c.d"), ":FF:FF:FF:FF");
    EXPECT_EQ(CountChar("1.2.3.4", u'.'), 3);
    EXPECT_EQ(CountChar("", u'.'), 0);
}

} // namespace

namespace {

// Property: any text of 6-bit characters that does not end with a space comes back whole.
TEST(SixBit, RoundTripOverRandomTexts)
{
    // A linear congruential step, using its upper 16 bits, gives the same texts on every run: 0-39
    // characters, all in 0x20-0x5F.
    quint32 state = 12345;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        state = state * 1664525u + 1013904223u;
        const int length = int((state >> 16) % 40);
        QByteArray text;
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            text.append(char(0x20 + ((state >> 16) % 0x40)));
        }
        // Unpacking drops one trailing space, so texts ending in a space get an X appended to stay
        // comparable.
        if (text.endsWith(' '))
            text.append('X');
        ASSERT_EQ(Unpack6Bit(Pack6Bit(text)), QString::fromLatin1(text)) << text.constData();
    }
}

} // namespace

// Reader and module texts reach logs and terminals with their control characters shown, never
// sent raw: no colour or title escape sequence, no forged log line.
TEST(ReaderText, ControlCharactersAreShownEscaped)
{
    // Bytes decode as Windows-1252, so 0x80 becomes € and 0xE9 becomes é. Tab stays as it is. LF,
    // CR, ESC, BEL, NUL, DEL and bytes Windows-1252 leaves undefined, such as 0x81, are shown as
    // \x and two upper-case hex digits.
    const struct {
        QByteArray bytes;
        const char *shown;
    } cases[] = {
        {"Reader V5.74 Mifare", "Reader V5.74 Mifare"},
        {"V5\x1B[31mrouge", "V5\\x1B[31mrouge"},
        {"\x1B]0;titre\x07V5", "\\x1B]0;titre\\x07V5"},
        {"V5\n->branchement usb d\xE9tect\xE9", "V5\\x0A->branchement usb détecté"},
        {"a\tb\rc\x7F\x81", "a\tb\\x0Dc\\x7F\\x81"},
        {QByteArray("\x00V5", 3), "\\x00V5"},
        {"\x80 caf\xE9", "€ café"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReaderTextToString(c.bytes), QString::fromUtf8(c.shown)) << c.bytes.toHex().constData();
}
