// The configuration data without the window: card types, page texts and bytes, the strike
// time byte and the centres list rules.
#include <gtest/gtest.h>

#include "config/ConfigData.h"

using namespace config;

TEST(ConfigData, CardTypeItemsKeepTheirBlanksAndTabs)
{
    // The items keep their padding blanks and tabs, unlike CardTypeName below, which returns the
    // bare name.
    const QStringList &items = CardTypeItems();
    ASSERT_EQ(items.size(), 16);
    EXPECT_EQ(items[0], QStringLiteral("SLE\t\t"));
    EXPECT_EQ(items[2], QStringLiteral("NFC_TAG4\t"));
    EXPECT_EQ(items[3], QStringLiteral("TAGIT *   "));
    EXPECT_EQ(items[4], QStringLiteral("TAGEM    "));
    EXPECT_EQ(items[9], QStringLiteral("HCE      "));
    EXPECT_EQ(items[12], QStringLiteral("MIFARE_KEY_FF"));
    EXPECT_EQ(items[15], QStringLiteral("B_UID"));
}

TEST(ConfigData, CardTypesFoundByNameOrBit)
{
    // CardTypeName(3) drops the " *" and the blanks of its item "TAGIT *   ".
    EXPECT_EQ(CardTypeName(0), QStringLiteral("SLE"));
    EXPECT_EQ(CardTypeName(1), QStringLiteral("PICOTAG"));
    EXPECT_EQ(CardTypeName(3), QStringLiteral("TAGIT"));
    // FindCardType ignores case and surrounding blanks, and also accepts a bit number from 0 to
    // 15. The values 16 and -1, a partial name such as "MIFARE", and an empty text all give
    // nullopt.
    EXPECT_EQ(FindCardType(QStringLiteral("picotag")), 1);
    EXPECT_EQ(FindCardType(QStringLiteral("MIFARE_1K")), 7);
    EXPECT_EQ(FindCardType(QStringLiteral(" hidiclass ")), 11);
    EXPECT_EQ(FindCardType(QStringLiteral("15")), 15);
    EXPECT_EQ(FindCardType(QStringLiteral("16")), std::nullopt);
    EXPECT_EQ(FindCardType(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(FindCardType(QStringLiteral("MIFARE")), std::nullopt);
    EXPECT_EQ(FindCardType(QString()), std::nullopt);
}

TEST(ConfigData, PageZeroTextAndBytes)
{
    // The text holds the card types, then the configuration word, each as four upper-case hex
    // digits, then four zeros.
    EXPECT_EQ(ConfigDataText(0xFFFF, 0xFFFF), QStringLiteral("FFFFFFFF0000"));
    EXPECT_EQ(ConfigDataText(0x100A, 0x0009), QStringLiteral("100A00090000"));
    EXPECT_EQ(ConfigDataBytes(QStringLiteral("100A00090000")), QByteArray::fromHex("100a00090000"));
    // As the masked box shows it, and short or odd texts.
    EXPECT_EQ(ConfigDataBytes(QStringLiteral("10:0A:00:09:00:00")), QByteArray::fromHex("100a00090000"));
    EXPECT_EQ(ConfigDataBytes(QStringLiteral("12")), QByteArray::fromHex("120000000000"));
    EXPECT_EQ(ConfigDataBytes(QString()), QByteArray(6, '\0'));
}

TEST(ConfigData, StrikeTimesAreBigEndianAndBounded)
{
    // Two 16-bit values, most significant byte first: 300 is 0x012C. Values are clamped to
    // 0..65535, so 70000 gives 0xFFFF and -4 gives 0.
    EXPECT_EQ(StrikeTimesPage(0, 3), QByteArray::fromHex("00000003"));
    EXPECT_EQ(StrikeTimesPage(300, 5), QByteArray::fromHex("012c0005"));
    EXPECT_EQ(StrikeTimesPage(70000, -4), QByteArray::fromHex("ffff0000"));
}

TEST(ConfigData, LedCodesAreUpperCasedFirstThreeCharacters)
{
    EXPECT_EQ(LedCodes(QStringLiteral("vbr")), QByteArray::fromHex("564252"));
    // Characters after the third are dropped, and fewer than three give nullopt.
    EXPECT_EQ(LedCodes(QStringLiteral("VBRX")), QByteArray::fromHex("564252"));
    EXPECT_EQ(LedCodes(QStringLiteral("VB")), std::nullopt);
    EXPECT_EQ(LedCodes(QString()), std::nullopt);
}

TEST(ConfigData, StrikeTimeByte)
{
    struct Case {
        int value;
        bool minutes;
        int expected;
    };
    const Case cases[] = {
        {2, false, 0x02},    {127, false, 0x7F},   {128, false, 0x82}, {200, false, 0x83},
        {5, true, 0x85},     {127, true, 0xFF},    {200, true, 0x83},  {0, false, 0x00},
        {7679, false, 0xFF}, {99999, false, 0xFF}, {-3, false, 0x00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodeStrikeTime(c.value, c.minutes), c.expected)
            << c.value << (c.minutes ? " Mn" : " Sec");
}

TEST(ConfigData, CentresList)
{
    using Kind = CentresList::Kind;
    struct Case {
        const char *text;
        Kind kind;
        const char *dataHex;
        int characters;
    };
    // Each trimmed line of four hex digits adds two bytes, and blank lines are dropped. characters
    // counts the characters of non-blank lines, so "0001", "002", "0003" give 11 and BadCount.
    // "1G2H" is read as 1020, and with the skipped eight-character line it counts 12. FFFF makes a
    // Clear with no data.
    const Case cases[] = {
        {"0001\r\n0002", Kind::Write, "00010002", 8},
        {"0A0B", Kind::Write, "0a0b", 4},
        {"  \r\n0A0B\r\n\r\n", Kind::Write, "0a0b", 4},
        {"FFFF\r\n0001", Kind::Clear, "", 0},
        {"0001\r\n002\r\n0003", Kind::BadCount, "", 11},
        {"", Kind::Empty, "", 0},
        {" \r\n ", Kind::Empty, "", 0},
        // Not hex digits count 0; a line of eight characters is skipped.
        {"1G2H\r\n00010002", Kind::Write, "1020", 12},
        {"00010002", Kind::Empty, "", 8},
    };
    for (const Case &c : cases) {
        const CentresList list = ParseCentres(QString::fromLatin1(c.text));
        EXPECT_EQ(list.kind, c.kind) << c.text;
        EXPECT_EQ(list.data, QByteArray::fromHex(c.dataHex)) << c.text;
        EXPECT_EQ(list.characters, c.characters) << c.text;
    }
}

TEST(ConfigData, CentresListLimitedToOneWrite)
{
    QStringList lines;
    // kMaxCentres lines of distinct four-digit lower-case hex numbers from 0000 upward, the most
    // one write accepts.
    for (int i = 0; i < kMaxCentres; ++i)
        lines << QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0'));
    CentresList list = ParseCentres(lines.join(QStringLiteral("\r\n")));
    EXPECT_EQ(list.kind, CentresList::Kind::Write);
    EXPECT_EQ(list.centres, kMaxCentres);
    EXPECT_EQ(list.data.size(), 2 * kMaxCentres);

    // One line more turns the whole list into TooMany with no data at all, while centres still
    // counts every line.
    lines << QStringLiteral("0100");
    list = ParseCentres(lines.join(QStringLiteral("\r\n")));
    EXPECT_EQ(list.kind, CentresList::Kind::TooMany);
    EXPECT_EQ(list.centres, kMaxCentres + 1);
    EXPECT_TRUE(list.data.isEmpty());
}
