// Status messages, message-type names and the INS table.
#include <gtest/gtest.h>

#include <set>

#include "protocol/Tables.h"

namespace {

struct StatusCase {
    int code;
    const char *message;
};

class StatusMessageTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMessageTest, Text)
{
    // The int code is narrowed to quint8 before the call. Every code in the table fits in one
    // byte, so nothing is truncated.
    EXPECT_EQ(StatusMessage(quint8(GetParam().code)), QString::fromUtf8(GetParam().message));
}

// Codes 0x90 to 0x93 and 0x9F expect an empty text. 0x94, 0x9E and the codes with no text of their
// own, such as 0x00, 0x53, 0x85, 0xAB and 0xFF, expect the fallback: "code $" followed by two
// upper-case hex digits.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatusMessageTest,
    ::testing::Values(StatusCase{0x90, ""}, StatusCase{0x91, ""}, StatusCase{0x92, ""}, StatusCase{0x93, ""},
                      StatusCase{0x9F, ""}, StatusCase{0x94, "code $94"}, StatusCase{0x9E, "code $9E"},
                      StatusCase{0x00, "code $00"}, StatusCase{0xFF, "code $FF"},
                      StatusCase{0x53, "code $53"}, StatusCase{0x51, "mauvais checksum"},
                      StatusCase{0x52, "mauvais instruction"}, StatusCase{0x61, "erreur P1P2"},
                      StatusCase{0x62, "erreur P3"}, StatusCase{0x71, "carte absente"},
                      StatusCase{0x72, "mauvaise carte"}, StatusCase{0x73, "mauvais init"},
                      StatusCase{0x74, "erreur PIN"}, StatusCase{0x75, "erreur Eprom"},
                      StatusCase{0x76, "carte inconnue"}, StatusCase{0x77, "carte non vierge"},
                      StatusCase{0x78, "bad otp"}, StatusCase{0x81, "erreur protection carte"},
                      StatusCase{0x82, "commande incomplète"}, StatusCase{0x83, "mauvais checksum carte"},
                      StatusCase{0x84, "Eprom : not enough time to write"}, StatusCase{0x85, "code $85"},
                      StatusCase{0x86, "Erreur coupleur"}, StatusCase{0xAB, "code $AB"}));

// Success is the range 0x90 through 0x9F inclusive. The bytes just outside it, 0x8F and 0xA0,
// fail, and so does kStatusNoCard.
TEST(Status, SuccessRange)
{
    EXPECT_FALSE(IsSuccessStatus(0x8F));
    EXPECT_TRUE(IsSuccessStatus(0x90));
    EXPECT_TRUE(IsSuccessStatus(0x9F));
    EXPECT_FALSE(IsSuccessStatus(0xA0));
    EXPECT_FALSE(IsSuccessStatus(kStatusNoCard));
}

// Indices from 0 to kMessageTypeCount - 1 have names. Out-of-range indices on either side, 51 and
// -1, give an empty string.
TEST(MessageTypeNames, List)
{
    EXPECT_EQ(MessageTypeName(0), "INS_EXT");
    EXPECT_EQ(MessageTypeName(12), "CARTE_EMPLOYE");
    // Indices 13 to 23 make eleven "rfu" entries in a row.
    for (int i = 13; i <= 23; ++i)
        EXPECT_EQ(MessageTypeName(i), "rfu") << i;
    EXPECT_EQ(MessageTypeName(24), "BEEP");
    EXPECT_EQ(MessageTypeName(28), "INS_CARTE_CONFIGURATION");
    // 41 is the twelfth "rfu", the one the total below expects besides the run 13 to 23.
    EXPECT_EQ(MessageTypeName(41), "rfu");
    EXPECT_EQ(MessageTypeName(42), "OFFLINE_MEMORY_INFO");
    EXPECT_EQ(MessageTypeName(48), "COMMANDE_ENVELOPPE");
    EXPECT_EQ(MessageTypeName(50), "NOP");
    EXPECT_EQ(MessageTypeName(51), "");
    EXPECT_EQ(MessageTypeName(-1), "");
    // Counting over the whole table catches an extra or missing "rfu" at any index, not only at
    // the ones checked one by one above.
    int rfu = 0;
    for (int i = 0; i < kMessageTypeCount; ++i)
        rfu += MessageTypeName(i) == "rfu";
    EXPECT_EQ(rfu, 12);
}

TEST(InsTable, SortedUniqueAndComplete)
{
    std::set<int> codes;
    // Starting at -1 lets the first entry pass even if its code is 0x00. Because the check is
    // strictly greater, a duplicate code fails as well as an entry out of order.
    int previous = -1;
    for (const InsInfo &info : InsTable()) {
        EXPECT_GT(int(info.code), previous);
        previous = info.code;
        codes.insert(info.code);
        EXPECT_FALSE(info.frenchText().isEmpty());
        EXPECT_FALSE(info.englishText().isEmpty());
        // FindIns must return the address of the table's own entry for every code, not a different
        // object with equal contents.
        EXPECT_EQ(FindIns(info.code), &info);
    }
    // Every code in this list must have an entry, because the result is dereferenced, and that
    // entry must be a command.
    for (int code : {0x01, 0x11, 0x15, 0x20, 0x21, 0x28, 0x34, 0x35, 0x37, 0x54, 0x55,
                     0x64, 0xA1, 0xA6, 0xA8, 0xA9, 0xAC, 0xC1, 0xD0, 0xD1, 0xD7, 0xE0})
        EXPECT_EQ(FindIns(quint8(code))->direction, InsDirection::Command) << code;
    // Each code here is looked up on its own, so 0xA4 standing among the 0x1x codes does not
    // matter.
    for (int code : {0x14, 0xA4, 0x16, 0x17, 0x18, 0x1B, 0x1C})
        EXPECT_EQ(FindIns(quint8(code))->direction, InsDirection::Event) << code;
    // 0x00 and 0xFF have no entry. InsMeaning returns the UTF-8 text with its accent for 0x34 and
    // an empty string for 0x42.
    EXPECT_EQ(FindIns(0x00), nullptr);
    EXPECT_EQ(FindIns(0xFF), nullptr);
    EXPECT_EQ(InsMeaning(0x34), QString::fromUtf8("gâche"));
    EXPECT_EQ(InsMeaning(0x42), "");
}

} // namespace
