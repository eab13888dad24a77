// The version analysis: kind, build, bracketed versions after a bootloader, captions.
#include <gtest/gtest.h>

#include "engine/ReaderIdentity.h"

namespace {

struct KindCase {
    const char *text;
    int kind;
    int build;
    const char *debugLine;
};

// Failures name the version text rather than the bytes of the case.
void PrintTo(const KindCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class KindTableTest : public ::testing::TestWithParam<KindCase> {};

// AnalyseIdentity fills `id` and returns the kind caption and a "-Build:" line with the stored
// version. antennaBuild follows the build only for KIND_ANTENNE and is 0 otherwise.
TEST_P(KindTableTest, KindAndBuild)
{
    const KindCase c = GetParam();
    ReaderIdentity id;
    const QStringList lines = AnalyseIdentity(id, QString::fromUtf8(c.text));
    EXPECT_EQ(id.kind, c.kind) << c.text;
    EXPECT_EQ(id.build, c.build) << c.text;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8(c.debugLine));
    EXPECT_EQ(lines[1], QStringLiteral("-Build:%1 - %2").arg(c.build).arg(id.version));
    EXPECT_EQ(id.antennaBuild, c.kind == KIND_ANTENNE ? c.build : 0);
}

// The build is the text's digits in order: "V5.74" gives 574 and "Boot 1.2" gives 12. The last row
// shows that surrounding spaces are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, KindTableTest,
    ::testing::Values(KindCase{"Reader V5.74 Mifare", KIND_GROS, 574, "Type: gros"},
                      KindCase{"Reader A5.81", KIND_GROS_AA, 581, "Type: gros/aa"},
                      KindCase{"Cloud 4.90", KIND_GROS_AA, 590, "Type: gros/aa"},
                      KindCase{"Reader D5.60", KIND_GROS_AA, 560, "Type: gros/aa (Douche)"},
                      KindCase{"Reader N5.24", KIND_MINI, 524, "Type: mini"},
                      KindCase{"Mini N5.30", KIND_MINI, 530, "Type: mini"},
                      KindCase{"Mini A 5.80", KIND_ANTENNE, 580, "Type: antenne active"},
                      KindCase{"Mini D 5.75", KIND_ANTENNE, 575, "Type: antenne active (Douche)"},
                      KindCase{"Mini M 4.10", KIND_MINI, 410, "Type: mini ftdi"},
                      KindCase{"Auto 5.01", KIND_MINI_AUTONOME, 501, "Type: mini autonome"},
                      KindCase{"Boot 1.2", KIND_UNKNOWN, 12, "Type: inconnu"},
                      // The first matching row decides: "boot" before "reader v".
                      KindCase{"Reader V boot 2", KIND_UNKNOWN, 2, "Type: inconnu"},
                      KindCase{"  Reader V5.74  ", KIND_GROS, 574, "Type: gros"}));

TEST(AnalyseIdentity, UnknownTextKeepsTheKindAndIsMarked)
{
    ReaderIdentity id;
    id.kind = KIND_GROS;
    // "Lecteur XYZ" matches no row and has no digit, so the build is 500 as in BuildFromText. The
    // earlier kind stays, and the caption still says inconnu.
    const QStringList lines = AnalyseIdentity(id, QStringLiteral("Lecteur XYZ"));
    EXPECT_EQ(id.kind, KIND_GROS);
    EXPECT_EQ(id.build, 500);
    EXPECT_EQ(id.version, QStringLiteral("Lecteur XYZ (non identifié)"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Type: inconnu"),
                                  QStringLiteral("-Build:500 - Lecteur XYZ (non identifié)")}));
}

TEST(AnalyseIdentity, EmptyAnswer)
{
    ReaderIdentity id;
    id.kind = KIND_MINI;
    id.antennaBuild = 580;
    // Blank text gives a single line with no "Type:" caption. It sets the build to 0 and resets
    // antennaBuild, but leaves the kind.
    const QStringList lines = AnalyseIdentity(id, QStringLiteral("   "));
    EXPECT_EQ(id.version, QStringLiteral("(inconnu)"));
    EXPECT_EQ(id.build, 0);
    EXPECT_EQ(id.kind, KIND_MINI);
    EXPECT_EQ(id.antennaBuild, 0);
    EXPECT_EQ(lines, QStringList{QStringLiteral("-Build:0 - (inconnu)")});
}

TEST(AnalyseIdentity, BracketedVersionAfterBootloaderThenNormal)
{
    ReaderIdentity id;
    AnalyseIdentity(id, QStringLiteral("Boot 1.2"));
    EXPECT_EQ(id.kind, KIND_UNKNOWN);
    EXPECT_EQ(id.build, 12);
    EXPECT_TRUE(IsBootloaderVersion(id.version));

    // Right after a bootloader version, a normal text is stored in brackets and the kind is not
    // updated. A second analysis of the same text removes the brackets and sets the kind, so the
    // order of calls decides the result.
    const QStringList lines = AnalyseIdentity(id, QStringLiteral("Reader V5.74"));
    EXPECT_EQ(id.version, QStringLiteral("[Reader V5.74]"));
    EXPECT_EQ(id.build, 574);
    EXPECT_EQ(id.kind, KIND_UNKNOWN);
    EXPECT_EQ(lines, QStringList{QStringLiteral("-Build:574 - [Reader V5.74]")});
    EXPECT_FALSE(IsBootloaderVersion(id.version));

    AnalyseIdentity(id, QStringLiteral("Reader V5.74"));
    EXPECT_EQ(id.version, QStringLiteral("Reader V5.74"));
    EXPECT_EQ(id.kind, KIND_GROS);
}

TEST(BuildFromText, DigitsInOrder)
{
    EXPECT_EQ(BuildFromText(QStringLiteral("Reader V5.74 Mifare")), 574);
    EXPECT_EQ(BuildFromText(QStringLiteral("sans chiffres")), 500);
    // Eleven digits is counted as too many and gives the default 500.
    EXPECT_EQ(BuildFromText(QStringLiteral("V1.2.3.4.5.6.7.8.9.0.1")), 500); // too many digits
    // The leading zero adds nothing: "V0.57" gives 57.
    EXPECT_EQ(BuildFromText(QStringLiteral("V0.57")), 57);
}

struct CaptionCase {
    int kind;
    int build;
    const char *location;
    const char *cfg3;
    const char *cfg14;
    const char *cfg6;
};

void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.kind << '/' << c.build;
}

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, ByKindAndBuild)
{
    const CaptionCase c = GetParam();
    // The pairs either side of a build boundary are: mini at 523/524 and gros at 569/570 switch to
    // "Encodage mifare"; gros/aa switches at 534/535, has Bluetooth by 543 and "Mode squash" by
    // 545; antenne switches cfg6 at 573/574. Mini autonome and unknown keep the defaults at 600.
    const OptionCaptions captions = CaptionsFor(c.kind, c.build);
    EXPECT_EQ(captions.cbLocation, QString::fromUtf8(c.location)) << c.kind << "/" << c.build;
    EXPECT_EQ(captions.cbCfg3, QString::fromUtf8(c.cfg3)) << c.kind << "/" << c.build;
    EXPECT_EQ(captions.cbCfg14, QString::fromUtf8(c.cfg14)) << c.kind << "/" << c.build;
    EXPECT_EQ(captions.cbCfg6, QString::fromUtf8(c.cfg6)) << c.kind << "/" << c.build;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptionTest,
    ::testing::Values(CaptionCase{KIND_MINI, 523, "Location", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_MINI, 524, "Encodage mifare", "Bluetooth", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS, 569, "Location", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS, 570, "Encodage mifare", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS_AA, 534, "Location", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS_AA, 535, "Encodage mifare", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS_AA, 543, "Encodage mifare", "Bluetooth", "Distributeur", "Eyes"},
                      CaptionCase{KIND_GROS_AA, 545, "Encodage mifare", "Bluetooth", "Mode squash", "Eyes"},
                      CaptionCase{KIND_ANTENNE, 573, "Location", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_ANTENNE, 574, "Location", "Btn manuel", "Distributeur", "125Khz"},
                      CaptionCase{KIND_MINI_AUTONOME, 600, "Location", "Btn manuel", "Distributeur", "Eyes"},
                      CaptionCase{KIND_UNKNOWN, 600, "Location", "Btn manuel", "Distributeur", "Eyes"}));

} // namespace
