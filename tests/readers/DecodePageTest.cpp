// Decoding of pages 0 to 8 into the window: the examples of every page, the version analysis
// with its captions and visibilities, and truncated or garbled answers, which leave the
// controls as the reset before a readout left them.
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "ui/ControlDump.h"

#include <QJsonObject>

using namespace readertest;

namespace {

QByteArray Hex(const char *hex)
{
    // Turns a hex string into raw bytes, so "012C0005" is the four bytes 0x01 0x2C 0x00 0x05.
    return QByteArray::fromHex(hex);
}

// Every control but the logs and the progress bar that counts the pages.
QJsonObject Controls(const Window &t)
{
    // Dropping these three entries lets a before/after comparison ignore the log lines and the
    // page counter, which change on every decode.
    QJsonObject all = ui::dumpControls(&t.w);
    for (const char *name : {"MainMemo", "MemoDebug", "JvSpecialProgress1"})
        all.remove(QString::fromLatin1(name));
    return all;
}

// Decodes `data` as an answer to `page` that came with success.
void Decode(Window &t, int page, const QByteArray &data)
{
    // The answer is marked received and ok with status 0x90, so DecodePage takes its success path.
    // Tests of missing answers build their own Answer.
    engine::Answer answer;
    answer.received = true;
    answer.ok = true;
    answer.status = 0x90;
    answer.data = data;
    t.w.readers.DecodePage(page, answer);
}

TEST(DecodePage, Page0Version)
{
    Window t;
    // "Reader V5.74 Mifare" yields build 574 and kind "gros" in the debug log. It is stored as the
    // raw version, and the progress moves from 0 to 1.
    Decode(t, 0, "Reader V5.74 Mifare");
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("Info lecteur, version : Reader V5.74 Mifare")});
    EXPECT_EQ(t.debugCount("Version : Reader V5.74 Mifare"), 1);
    EXPECT_EQ(t.debugCount("Type: gros"), 1);
    EXPECT_EQ(t.debugCount("-Build:574 - Reader V5.74 Mifare"), 1);
    EXPECT_EQ(t.w.readers.state.identity.rawVersion, QStringLiteral("Reader V5.74 Mifare"));
    EXPECT_EQ(t.w.shell.readProgress.position(), 1);
}

TEST(DecodePage, Page0MiniRenamesTheSelectedEntry)
{
    Window t;
    // Entry 0 is a USB reader with address 1 named "V4/5". Selecting it makes it the entry that a
    // mini version renames.
    t.w.readers.AddReaderEntry(LINK_USB, 1, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.rgReader.setItemIndex(0);
    // A "Mini" version renames the selected entry to "mini", sets its Mini flag and checks cbMini.
    Decode(t, 0, "Mini N5.30");
    EXPECT_EQ(t.w.readers.state.Lecteurs[0].Nom, QStringLiteral("mini"));
    EXPECT_TRUE(t.w.readers.state.Lecteurs[0].Mini);
    EXPECT_TRUE(t.w.readers.cbMini.checked());
    // Relabelled only while a USB reader is attached (none here).
    EXPECT_EQ(t.w.readers.rgReader.item(0), QStringLiteral("usb - lecteur 1 (V4/5)"));
}

TEST(DecodePage, Page0EmptyAnswerStopsWithoutTail)
{
    Window t;
    t.w.readers.cbMini.setChecked(true);
    // An answer of only spaces gives the version "(inconnu)". Decoding stops before the tail, so
    // the progress stays at 0.
    Decode(t, 0, "  ");
    EXPECT_EQ(t.w.readers.state.identity.version, QStringLiteral("(inconnu)"));
    EXPECT_EQ(t.w.shell.readProgress.position(), 0);
}

TEST(DecodePage, Page1Words)
{
    Window t;
    // The first 16-bit word 0x1005 sets bits 0, 2 and 12, matching card boxes 0, 2 and 12. The
    // second word 0x0009 sets bits 0 and 3, matching the cfg boxes whose tag is 0 or 3.
    Decode(t, 1, Hex("10050009"));
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(t.w.config.cbCfg(n)->checked(),
                  t.w.config.cbCfg(n)->tag() == 0 || t.w.config.cbCfg(n)->tag() == 3)
            << n;
    for (int i = 0; i < t.w.config.cbxgCCartes.count(); ++i)
        EXPECT_EQ(t.w.config.cbxgCCartes.isChecked(i), i == 0 || i == 2 || i == 12) << i;
    EXPECT_TRUE(t.w.config.cbLocation.checked());
    EXPECT_EQ(t.debugCount("- analyse version P1 (config)"), 1);
}

TEST(DecodePage, Page1MarksFromBuild539)
{
    Window t;
    t.w.readers.state.identity.build = 539;
    // From build 539 on, each of the three set bits adds one mark line to MainMemo.
    Decode(t, 1, Hex("00002084")); // bits 2, 7 and 13
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              (QStringList{QStringLiteral("- BLUETOOTH -"), QStringLiteral("- AFFICHEUR -"),
                           QStringLiteral("- SQUASH -")}));
    Window u;
    // Build 538, one below the threshold, writes no mark lines for the same bits.
    u.w.readers.state.identity.build = 538;
    Decode(u, 1, Hex("00002084"));
    EXPECT_TRUE(u.w.shell.MainMemo.isEmpty());
    // Crossed tags: bit 11 is cbCfg13, bit 12 is cbCfg12.
    Decode(u, 1, Hex("00000800"));
    // 0x0800 sets bit 11 alone, so only cbCfg13 may end up checked.
    EXPECT_TRUE(u.w.config.cbCfg(13)->checked());
    EXPECT_FALSE(u.w.config.cbCfg(12)->checked());
}

TEST(DecodePage, Page2StrikeTimes)
{
    Window t;
    // Page 2 holds two big-endian 16-bit times: 0x0000 = 0 and 0x0003 = 3, then 0x012C = 300 and
    // 0x0005 = 5. Each decode writes its own line, and eGache1 keeps the last value.
    Decode(t, 2, Hex("00000003"));
    Decode(t, 2, Hex("012C0005"));
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              (QStringList{QStringLiteral("Info lecteur, gache1 = 0s, gache2 = 3s"),
                           QStringLiteral("Info lecteur, gache1 = 300s, gache2 = 5s")}));
    EXPECT_EQ(t.debugCount(" cfg : gache1 = 300, gache2 = 5"), 1);
    EXPECT_EQ(t.w.config.eGache1.value(), 300);
}

TEST(DecodePage, Page3Leds)
{
    Window t;
    // Page 3's letters are shown upper-cased, so "vbr" becomes "VBR".
    Decode(t, 3, "vbr");
    EXPECT_EQ(t.w.shell.MainMemo.lines(), QStringList{QStringLiteral("Info lecteur, led : VBR")});
    EXPECT_EQ(t.debugCount(" cfg : VBR"), 1);
}

TEST(DecodePage, Page4Centres)
{
    Window t;
    // Each two-byte centre is shown as four hex digits after a "c": 12 34 gives c1234 and 00 00
    // gives c0000. mCentres gets them without the prefix, one per line.
    Decode(t, 4, Hex("12340000"));
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("Info lecteur, centres :  c1234 c0000")});
    EXPECT_EQ(t.debugCount(" centres :  c1234 c0000"), 1);
    EXPECT_EQ(t.w.config.mCentres.lines(), (QStringList{QStringLiteral("1234"), QStringLiteral("0000")}));
}

TEST(DecodePage, Page5MacSelectsTheFoundModule)
{
    Window t;
    // The module list holds dash-separated addresses. The answer's six bytes 00 20 4A 01 02 03
    // match the second item, which becomes selected.
    t.w.readers.lbMacs.addItem(QStringLiteral("00-20-4A-99-99-99"));
    t.w.readers.lbMacs.addItem(QStringLiteral("00-20-4A-01-02-03"));
    Decode(t, 5, Hex("00204A010203"));
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("Info lecteur, adresse MAC : :00:20:4A:01:02:03")});
    EXPECT_EQ(t.w.readers.lbMacs.itemIndex(), 1);
    // eMac gets the colon form with a leading colon, the same text as the log line.
    EXPECT_EQ(t.w.readers.eMac.text(), QStringLiteral(":00:20:4A:01:02:03"));
    // An address that is in no item clears the selection to -1.
    Decode(t, 5, Hex("00204A0A0B0C"));
    EXPECT_EQ(t.w.readers.lbMacs.itemIndex(), -1);
}

TEST(DecodePage, Page6Network)
{
    Window t;
    // As the expected line shows, the 17 bytes are: one byte 00 giving "ip fixe", six MAC bytes,
    // then four bytes each for IP, mask and gateway. C0A80132 is 192.168.1.50.
    Decode(t, 6,
           Hex("00"
               "00204A010203"
               "C0A80132"
               "FFFFFF00"
               "C0A80101"));
    EXPECT_EQ(
        t.w.shell.MainMemo.lines(),
        QStringList{QStringLiteral("Info lecteur, reseau : ip fixe, mac=:00:20:4A:01:02:03, ip=192.168.1.50, "
                                   "mask=255.255.255.0, gateway=192.168.1.1")});
}

TEST(DecodePage, Page7PassageMemory)
{
    Window t;
    // Four big-endian 3-byte counters: 0x0007D0 = 2000 in total, 0x0003E8 = 1000 free for
    // passages, 0x000010 = 16 blocked ids and 0x000001 = 1 occupied. Only the free-passage line
    // reaches MainMemo; all four go to the debug log.
    Decode(t, 7,
           Hex("0007D0"
               "0003E8"
               "000010"
               "000001"));
    EXPECT_EQ(t.w.shell.MainMemo.lines(), QStringList{QStringLiteral("mémoire passage libre: 1000")});
    for (const char *line : {"mémoire totale : 2000", "mémoire passage libre: 1000", "mémoire id bloqués: 16",
                             "mémoire id occupés: 1"})
        EXPECT_EQ(t.debugCount(QString::fromUtf8(line)), 1) << line;
}

TEST(DecodePage, Page8BluetoothPower)
{
    Window t;
    // Page 8 is two bytes: 0x0C = 12 for the high power and 0x04 = 4 for the low one, shown as
    // "12-4".
    Decode(t, 8, Hex("0C04"));
    EXPECT_EQ(t.w.config.bleHigh.value(), 12);
    EXPECT_EQ(t.w.config.bleLow.value(), 4);
    EXPECT_EQ(t.w.shell.MainMemo.lines(), QStringList{QStringLiteral("Info lecteur, ble power : 12-4")});
}

TEST(DecodePage, NoAnswerOnlyStepsTheProgress)
{
    Window t;
    // The Answer is left as constructed except for its data. The data "x" is therefore never
    // decoded; only the progress steps.
    engine::Answer none;
    none.data = "x";
    t.w.readers.DecodePage(2, none);
    EXPECT_EQ(t.w.shell.readProgress.position(), 1);
    EXPECT_TRUE(t.w.shell.MainMemo.isEmpty());
}

// Empty answers to pages 0, 1, 4, 5, 6, 7 and 8 stop without the tail.
class EmptyAnswer : public ::testing::TestWithParam<int> {};

TEST_P(EmptyAnswer, NoTail)
{
    Window t;
    // Page 0 still writes one "Info lecteur" line with an empty version, while the other pages
    // write none. None of them reach the tail, so the progress stays at 0.
    Decode(t, GetParam(), QByteArray());
    EXPECT_EQ(t.w.shell.readProgress.position(), 0);
    EXPECT_EQ(t.mainCount("Info lecteur"), GetParam() == 0 ? 1 : 0);
}

// Pages 2 and 3 are left out because an empty answer to them does reach the tail; BadAnswer covers
// those.
INSTANTIATE_TEST_SUITE_P(Pages, EmptyAnswer, ::testing::Values(0, 1, 4, 5, 6, 7, 8));

struct BadCase {
    int page;
    const char *hex;
    // When true, exactly one debug line containing "erreur" is expected; when false, any count but
    // one.
    bool erreur; // the page's "erreur" debug line
};

class BadAnswer : public ::testing::TestWithParam<BadCase> {};

// Truncated or garbled answers: the controls stay as the reset left them, nothing is shown.
TEST_P(BadAnswer, LeavesTheControlsAsReset)
{
    const BadCase c = GetParam();
    Window t;
    // A selected module and a MAC text give the page-5 controls a state that a wrong decode would
    // visibly change.
    t.w.readers.lbMacs.addItem(QStringLiteral("00-20-4A-01-02-03"));
    t.w.readers.lbMacs.setItemIndex(0);
    t.w.readers.eMac.setText(QStringLiteral("MAC"));
    // Snapshot taken after the setup above, so only changes made by the decode show up in the
    // comparison.
    const auto before = Controls(t);
    Decode(t, c.page, Hex(c.hex));
    EXPECT_EQ(Controls(t), before) << c.page << " " << c.hex;
    EXPECT_EQ(t.mainCount("Info lecteur"), 0) << t.w.shell.MainMemo.text().toStdString();
    EXPECT_EQ(t.debugCount("erreur") == 1, c.erreur) << t.w.shell.MemoDebug.text().toStdString();
    EXPECT_EQ(t.w.shell.readProgress.position(), 1); // the tail ran
}

// Short cases are page 1 with 1 or 3 of its 4 bytes, page 4 with 1 byte, page 5 with 5 of 6 MAC
// bytes, page 6 one byte short of 17, page 7 with three of four counters and page 8 with one of
// two bytes. Of these, pages 6, 7 and 8 log no error. The page-3 cases hold bytes that make the
// answer garbled, and each logs one error.
INSTANTIATE_TEST_SUITE_P(Pages, BadAnswer,
                         ::testing::Values(BadCase{1, "10", true}, BadCase{1, "100500", true},
                                           // Page 2 is decoded with 4 bytes or more, page 3
                                           // with data: shorter is nothing to decode, no error.
                                           BadCase{2, "", false}, BadCase{2, "012C00", false},
                                           BadCase{3, "", false}, BadCase{3, "56FF52", true},
                                           BadCase{3, "0A0D", true}, BadCase{4, "12", true},
                                           BadCase{5, "00204A0102", true},
                                           BadCase{6, "00204A010203C0A80132FFFFFF00C0A801", false},
                                           BadCase{7, "0007D00003E8000010", false}, BadCase{8, "0C", false}));

// A version text with the captions that cbCfg 3, 14 and 6 must show after analysing it.
struct VersionCase {
    const char *text;
    const char *cfg3;
    const char *cfg14;
    const char *cfg6;
    bool old;    // build below 500: the V4 controls shown
    bool screen; // build above 400
};

class AnalyseVersionWindow : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AnalyseVersionWindow, CaptionsAndVisibilities)
{
    const VersionCase c = GetParam();
    Window t;
    t.w.links.eNumLect.setText(QStringLiteral("129"));
    t.w.readers.AnalyseVersion(QString::fromUtf8(c.text), true);
    EXPECT_EQ(t.w.config.cbCfg(3)->caption(), QString::fromUtf8(c.cfg3)) << c.text;
    EXPECT_EQ(t.w.config.cbCfg(14)->caption(), QString::fromUtf8(c.cfg14)) << c.text;
    EXPECT_EQ(t.w.config.cbCfg(6)->caption(), QString::fromUtf8(c.cfg6)) << c.text;
    EXPECT_EQ(t.w.netsetup.bProgXport.visible(), c.old) << c.text;
    EXPECT_EQ(t.w.config.chipPresetLed.visible(), c.old) << c.text;
    EXPECT_EQ(t.w.config.displayPresetLed.visible(), c.screen) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnalyseVersionWindow,
    ::testing::Values(VersionCase{"Reader N5.24", "Bluetooth", "Distributeur", "Eyes", false, true},
                      VersionCase{"Reader N5.23", "Btn manuel", "Distributeur", "Eyes", false, true},
                      VersionCase{"Reader V5.70", "Btn manuel", "Distributeur", "Eyes", false, true},
                      VersionCase{"Reader A5.43", "Bluetooth", "Distributeur", "Eyes", false, true},
                      VersionCase{"Reader A5.45", "Bluetooth", "Mode squash", "Eyes", false, true},
                      VersionCase{"Mini A 5.74", "Btn manuel", "Distributeur", "125Khz", false, true},
                      VersionCase{"Mini A 5.73", "Btn manuel", "Distributeur", "Eyes", false, true},
                      VersionCase{"Reader V4.10", "Btn manuel", "Distributeur", "Eyes", true, true},
                      VersionCase{"Reader V3.90", "Btn manuel", "Distributeur", "Eyes", true, false}));

// For reader 1 and version A5.75, passing true writes the linked-antenna warning to both logs.
// Passing false writes no warning, yet still sets the kind to KIND_GROS_AA.
TEST(AnalyseVersionWindowAntenna, LinkedAntennaWarningForGrosAa)
{
    Window t;
    t.w.links.eNumLect.setText(QStringLiteral("1"));
    t.w.readers.AnalyseVersion(QStringLiteral("Reader A5.75"), true);
    EXPECT_EQ(t.mainCount(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante "), 1);
    EXPECT_EQ(t.debugCount(" ANTENNE ACTIVE LIEE "), 1);
    Window u;
    u.w.links.eNumLect.setText(QStringLiteral("1"));
    u.w.readers.AnalyseVersion(QStringLiteral("Reader A5.75"), false);
    EXPECT_EQ(u.mainCount("ANTENNE"), 0);
    EXPECT_EQ(u.w.readers.state.identity.kind, KIND_GROS_AA);
}

} // namespace
