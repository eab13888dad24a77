// The configuration pages as the write encodes them and the readout decodes them: one layout
// for both, so what is written reads back the same.
#include <gtest/gtest.h>

#include "config/ConfigData.h"
#include "protocol/ConfigPages.h"
#include "readers/PageData.h"

TEST(ConfigPages, WhatTheWriteEncodesTheReadoutDecodes)
{
    struct Case {
        quint16 cardTypes, configWord;
        int strike1, strike2;
        const char *leds;
        const char *centres;
    };
    // Three cases: all zeros, mixed values with lower-case LEDs and three centres, and every field
    // at its maximum.
    const Case cases[] = {
        {0x0000, 0x0000, 0, 3, "VBR", "0001"},
        {0x10A5, 0x8009, 300, 5, "rgb", "1234\r\n00FF\r\nABCD"},
        {0xFFFF, 0xFFFF, 65535, 65535, "BBB", "FFFE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.centres);
        // The page 0 text becomes the bytes the write sends, and Page1 must recover both words
        // exactly.
        const QByteArray words = config::ConfigDataBytes(config::ConfigDataText(c.cardTypes, c.configWord));
        ASSERT_EQ(words.size(), ConfigPages::kWords.size);
        const auto read = PageData::Page1(words);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->cardTypes, c.cardTypes);
        EXPECT_EQ(read->configWord, c.configWord);

        const QByteArray strikes = config::StrikeTimesPage(c.strike1, c.strike2);
        ASSERT_EQ(strikes.size(), ConfigPages::kStrikeTimes.size);
        const auto times = PageData::Page2(strikes);
        ASSERT_TRUE(times);
        EXPECT_EQ(times->strike1, c.strike1);
        EXPECT_EQ(times->strike2, c.strike2);

        const auto leds = config::LedCodes(QString::fromLatin1(c.leds));
        ASSERT_TRUE(leds);
        ASSERT_EQ(leds->size(), ConfigPages::kLedCount);
        // Page3 returns the letters upper-cased, so "rgb" reads back as "RGB".
        EXPECT_EQ(PageData::Page3(*leds), QString::fromLatin1(c.leds).toUpper());

        const config::CentresList list = config::ParseCentres(QString::fromLatin1(c.centres));
        // Page4 gives one text per centre. Joined with "\r\n" they must equal the input, which
        // holds no blank lines or padding.
        EXPECT_EQ(PageData::Page4(list.data).join(QStringLiteral("\r\n")), QString::fromLatin1(c.centres));
    }
}
