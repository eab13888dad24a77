// Decoding of the configuration pages, with truncated answers refused.
#include <gtest/gtest.h>

#include "readers/PageData.h"

namespace {

// Turns hex text into raw bytes, so each case reads as the bytes a reader sends.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

TEST(PageData, Page1Words)
{
    // Two big-endian 16-bit words; three bytes are refused.
    const auto w = PageData::Page1(Hex("10050009"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cardTypes, 0x1005);
    EXPECT_EQ(w->configWord, 0x0009);
    EXPECT_FALSE(PageData::Page1(Hex("100500")));
}

TEST(PageData, Page2StrikeTimes)
{
    auto g = PageData::Page2(Hex("00000003"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->strike1, 0);
    EXPECT_EQ(g->strike2, 3);
    // 0x012C is read big-endian as 300.
    g = PageData::Page2(Hex("012C0005"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->strike1, 300);
    EXPECT_EQ(g->strike2, 5);
    EXPECT_FALSE(PageData::Page2(Hex("012C00")));
}

TEST(PageData, Page3Leds)
{
    // The text is uppercased; an empty page gives no value.
    EXPECT_EQ(PageData::Page3("vbr").value_or(QString()), QStringLiteral("VBR"));
    EXPECT_FALSE(PageData::Page3(QByteArray()));
}

TEST(PageData, Page4CompletePairsOnly)
{
    EXPECT_EQ(PageData::Page4(Hex("12340000")),
              (QStringList{QStringLiteral("1234"), QStringLiteral("0000")}));
    // Each complete 2-byte pair becomes four hex digits, and a trailing odd byte is dropped; one
    // byte alone gives an empty list.
    EXPECT_EQ(PageData::Page4(Hex("ABCD12")), QStringList{QStringLiteral("ABCD")});
    EXPECT_TRUE(PageData::Page4(Hex("12")).isEmpty());
}

TEST(PageData, Page5Mac)
{
    // The MAC comes out as colon-prefixed uppercase hex. DashedMac drops the leading colon and
    // puts dashes between octets.
    EXPECT_EQ(PageData::Page5(Hex("00204A010203")).value_or(QString()), QStringLiteral(":00:20:4A:01:02:03"));
    EXPECT_EQ(PageData::DashedMac(QStringLiteral(":00:20:4A:01:02:03")), QStringLiteral("00-20-4A-01-02-03"));
    EXPECT_FALSE(PageData::Page5(Hex("00204A0102")));
}

TEST(PageData, Page6Network)
{
    // A 19-byte layout: one mode byte (00 fixed, 01 dhcp), a 6-byte MAC, then IP, mask and gateway
    // of 4 bytes each. C0A80132 is 192.168.1.50. The 18-byte page below is refused.
    const auto text = PageData::Page6(Hex("00"
                                          "00204A010203"
                                          "C0A80132"
                                          "FFFFFF00"
                                          "C0A80101"));
    EXPECT_EQ(
        text.value_or(QString()),
        QStringLiteral(
            "ip fixe, mac=:00:20:4A:01:02:03, ip=192.168.1.50, mask=255.255.255.0, gateway=192.168.1.1"));
    const auto dhcp = PageData::Page6(Hex("01"
                                          "00204A010203"
                                          "0A000001"
                                          "FF000000"
                                          "0A0000FE"));
    EXPECT_EQ(
        dhcp.value_or(QString()),
        QStringLiteral("dhcp, mac=:00:20:4A:01:02:03, ip=10.0.0.1, mask=255.0.0.0, gateway=10.0.0.254"));
    EXPECT_FALSE(PageData::Page6(Hex("00"
                                     "00204A010203"
                                     "C0A80132"
                                     "FFFFFF00"
                                     "C0A801")));
}

TEST(PageData, Page7PassageMemory)
{
    // Four 3-byte big-endian counters: 0x0007D0 = 2000, 0x0003E8 = 1000, 0x000010 = 16, 0x000001 =
    // 1. Eleven bytes are refused.
    const auto m = PageData::Page7(Hex("0007D0"
                                       "0003E8"
                                       "000010"
                                       "000001"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total, 2000);
    EXPECT_EQ(m->free, 1000);
    EXPECT_EQ(m->blocked, 16);
    EXPECT_EQ(m->occupied, 1);
    EXPECT_FALSE(PageData::Page7(Hex("0007D0"
                                     "0003E8"
                                     "000010"
                                     "0000")));
}

TEST(PageData, Page8BlePower)
{
    // Two single bytes, 0x0C = 12 and 0x04 = 4; one byte is refused.
    const auto p = PageData::Page8(Hex("0C04"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->high, 12);
    EXPECT_EQ(p->low, 4);
    EXPECT_FALSE(PageData::Page8(Hex("0C")));
}

} // namespace
