// Writing the configuration to a virtual reader: the pages on the wire, the log lines, the
// strike-time question, failed pages, and the read-back that follows.
#include "ConfigFixture.h"

#include "support/Wait.h"

namespace {

// What the technician sets before "Ecrire Config".
struct Settings {
    // Only bits 0 to 15 are read; bit 15 reaches the wire only when cfg16Enabled is true, so with
    // it false 0xFFFF goes out as 7FFF.
    quint32 options = 0; // bit n - 1 for cbCfg n
    // Drives setEnabled on cbCfg16; a disabled box is not written even when checked.
    bool cfg16Enabled = true;
    // Bit i checks box i of cbxgCCartes; the mask is sent as the first word of page 0, so 0xFFFF
    // gives FF:FF there.
    quint32 cardTypes = 0;
    // Location shares the card-type word: alone it puts 0x10 in the first byte of page 0, i.e.
    // 0x1000 in that word.
    bool location = false;
    bool leds = false;
    // The write expects three letters; a two-letter text such as "VB" is refused.
    const char *ledText = "VBR";
    // cbCfgG: when checked, page 1 with the strike times goes out after the LED page.
    bool strikePage = true;
    // Centres are lines of four hex digits separated by CRLF; an empty text sends no page 4.
    const char *centres = "";
};

// Sets every control the write reads, so a case never inherits state from the one before; strike
// times are always 0 and 3, a pair that raises no question.
void Apply(TfPrincipale &f, const Settings &s)
{
    for (int n = 1; n <= 16; ++n)
        f.config.cbCfg(n)->setChecked(s.options >> (n - 1) & 1);
    f.config.cbCfg(16)->setEnabled(s.cfg16Enabled);
    for (int i = 0; i < 16; ++i)
        f.config.cbxgCCartes.setChecked(i, s.cardTypes >> i & 1);
    f.config.cbLocation.setChecked(s.location);
    f.config.cbCfgL.setChecked(s.leds);
    f.config.eLeds.setText(QString::fromLatin1(s.ledText));
    f.config.cbCfgG.setChecked(s.strikePage);
    f.config.eGache1.setValue(0);
    f.config.eGache2.setValue(3);
    f.config.mCentres.setText(QString::fromLatin1(s.centres));
}

// Expected log lines carry accented characters, hence fromUtf8 rather than fromLatin1.
QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// The main log lines of the write itself (from its first line to the read-back).
QStringList WriteLines(const ui::Memo &memo)
{
    // Keeps only the "Ecriture" and "Erreur" lines, so read-back and other log lines do not
    // disturb the comparison.
    QStringList out;
    for (const QString &line : memo.lines())
        if (line.startsWith(QLatin1String("Ecriture")) || line.startsWith(QLatin1String("Erreur")))
            out << line;
    return out;
}

} // namespace

TEST_F(ConfigFixture, WritePagesOnTheWire)
{
    selectReader(QStringLiteral("127.0.77.10"));
    TfPrincipale &f = *form;
    // writes holds the frames expected before the read-back beep, mainLog the write's own log
    // lines, configData the page 0 bytes as they appear in hex in the debug log.
    struct Case {
        const char *what;
        Settings settings;
        QStringList writes;
        QStringList mainLog;
        const char *configData;
    };
    const Case cases[] = {
        {"every box, card type and Location, LEDs in lower case, two centres",
         {0xFFFF, true, 0xFFFF, true, true, "vbr", true, "0001\r\n0002"},
         Lines({"A9 00 00 6 :FF:FF:FF:FF:00:00", "A9 02 00 4 :56:42:52:00", "A9 01 00 4 :00:00:00:03",
                "A9 04 00 4 :00:01:00:02"}),
         Lines({"Ecriture de la configuration du lecteur (0)",
                "Ecriture de la configuration des LEDs du lecteur", "Ecriture des temps de gache du lecteur",
                "Ecriture de la configuration des centres autorisés"}),
         "FFFFFFFF0000"},
        {"cbCfg16 checked but disabled",
         {0xFFFF, false, 0, false, false, "VBR", true, ""},
         Lines({"A9 00 00 6 :00:00:7F:FF:00:00", "A9 01 00 4 :00:00:00:03"}),
         Lines({"Ecriture de la configuration du lecteur (0)", "Ecriture des temps de gache du lecteur"}),
         "00007FFF0000"},
        {"Location alone, no strike page, one centre",
         {0, true, 0, true, false, "VBR", false, "0A0B"},
         Lines({"A9 00 00 6 :10:00:00:00:00:00", "A9 04 00 2 :0A:0B"}),
         Lines({"Ecriture de la configuration du lecteur (0)",
                "Ecriture de la configuration des centres autorisés"}),
         "100000000000"},
        {"characters of a centre that are not hex digits count as 0",
         {0, true, 0, false, false, "VBR", false, "1G2H"},
         Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 04 00 2 :10:20"}),
         Lines({"Ecriture de la configuration du lecteur (0)",
                "Ecriture de la configuration des centres autorisés"}),
         "000000000000"},
        {"a list starting with FFFF clears the reader's list",
         {0x0009, true, 0x000A, false, false, "VBR", false, "FFFF\r\n0001"},
         Lines({"A9 00 00 6 :00:0A:00:09:00:00", "A9 04 00 0"}),
         Lines({"Ecriture de la configuration du lecteur (0)",
                "Ecriture de la configuration - effacement  des centres autorisés"}),
         "000A00090000"},
    };
    // The reader sees the LED page with the one zero byte that pads protected data of odd
    // length (the tool sends P3 3, as its debug log shows).
    for (const Case &c : cases) {
        // Names the failing case, since every case shares one form and one reader.
        SCOPED_TRACE(c.what);
        Apply(f, c.settings);
        // Logs and captured frames are cleared per case so each assertion sees only this click.
        clearLogs();
        received->clear();
        f.config.bWriteCfg.click();

        // The pages, then the read-back, which ends with its beep.
        EXPECT_EQ(received->writes(), c.writes + QStringList{kReadoutBeep});
        EXPECT_EQ(WriteLines(f.shell.MainMemo), c.mainLog);
        EXPECT_EQ(debugLines(QStringLiteral("->cfg=")).size(), 1);
        // configData is the same bytes as the first A9 frame without separators, e.g.
        // FF:FF:FF:FF:00:00 becomes "FFFFFFFF0000".
        EXPECT_EQ(debugLines(QStringLiteral("-write cfg:\"") + c.configData + u'"').size(), 1);
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Message), 0);
        // The write is over: bar back to 0, button enabled, and the configuration read back.
        EXPECT_EQ(f.shell.writeProgress.position(), 0);
        EXPECT_TRUE(f.config.bWriteCfg.enabled());
        // The read-back is expected to send seven frames of instruction 0x15.
        EXPECT_EQ(received->withIns(0x15).size(), 7);
        // cbCfgL ends unchecked after the write, even in cases that checked it.
        EXPECT_FALSE(f.config.cbCfgL.checked());
        if (c.settings.leds) {
            EXPECT_EQ(debugLines(QStringLiteral(">> :FD:01:A9:02:00:03:56:42:52:")).size(), 1);
        }
    }
}

TEST_F(ConfigFixture, WriteThenReadBack)
{
    selectReader(QStringLiteral("127.0.77.11"));
    TfPrincipale &f = *form;
    // 0x7FFF leaves cbCfg16 unchecked; Location adds 0x1000 to the card-type word, so 0x8421 reads
    // back as 0x9421; "rgb" reads back upper case.
    Apply(f, {0x7FFF, true, 0x8421, true, true, "rgb", true, "0001\r\n00FF"});
    f.config.eGache1.setValue(0);
    f.config.eGache2.setValue(3);
    f.config.bWriteCfg.click();

    // The read-back shows what the reader now holds.
    for (int n = 1; n <= 15; ++n)
        EXPECT_TRUE(f.config.cbCfg(n)->checked()) << "cbCfg" << n;
    EXPECT_FALSE(f.config.cbCfg(16)->checked());
    // 0x8421 | 0x1000 = 0x9421: the Location bit shows up among the card-type boxes after the
    // read-back.
    EXPECT_EQ(f.config.cbxgCCartes.checkedMask(), 0x9421u);
    EXPECT_TRUE(f.config.cbLocation.checked());
    EXPECT_EQ(f.config.eLeds.text(), QStringLiteral("RGB"));
    EXPECT_EQ(f.config.mCentres.lines(), QStringList({QStringLiteral("0001"), QStringLiteral("00FF")}));
    EXPECT_EQ(f.config.eGache1.value(), 0);
    EXPECT_EQ(f.config.eGache2.value(), 3);
    EXPECT_EQ(mainLines(QStringLiteral("Info lecteur, led : RGB")).size(), 1);
    EXPECT_EQ(mainLines(QStringLiteral("Info lecteur, centres :  c0001 c00FF")).size(), 1);
    EXPECT_TRUE(mainLines(QStringLiteral("Erreur")).isEmpty());
}

// Times of 0/3 and 0/5 pass silently; other pairs ask a warning with OK and Cancel, where OK
// writes 0/3 and Cancel writes the times as set.
TEST_F(ConfigFixture, StrikeTimeQuestion)
{
    selectReader(QStringLiteral("127.0.77.12"));
    TfPrincipale &f = *form;
    struct Case {
        int strike1, strike2;
        std::optional<ui::DialogButton> answer; // nullopt: no question expected
        bool strikePage;                        // cbCfgG before the write
        const char *question;
        QStringList writes;
    };
    // 300 s is sent big-endian as 01:2C, since 300 = 0x012C.
    const Case cases[] = {
        {0, 3, std::nullopt, true, "", Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:00:00:03"})},
        {0, 5, std::nullopt, true, "", Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:00:00:05"})},
        {1, 3, ui::DialogButton::Ok, true, "Corriger temps de gache ?\n\r1s / 3s",
         Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:00:00:03"})},
        {1, 3, ui::DialogButton::Cancel, true, "Corriger temps de gache ?\n\r1s / 3s",
         Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:01:00:03"})},
        {300, 6, ui::DialogButton::Cancel, true, "Corriger temps de gache ?\n\r300s / 6s",
         Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :01:2C:00:06"})},
        // OK also checks "Gache", so the corrected times are written.
        {0, 10, ui::DialogButton::Ok, false, "Corriger temps de gache ?\n\r0s / 10s",
         Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:00:00:03"})},
        // Cancel with "Gache" unchecked: the times are not written at all.
        {0, 10, ui::DialogButton::Cancel, false, "Corriger temps de gache ?\n\r0s / 10s",
         Lines({"A9 00 00 6 :00:00:00:00:00:00"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.strike1).arg(c.strike2).toStdString());
        // Default settings send no centres page and leave page 0 all zero.
        Apply(f, {});
        // Apply has already set an empty text; clearing makes sure no page 4 follows page 1.
        f.config.mCentres.clear();
        f.config.cbCfgG.setChecked(c.strikePage);
        f.config.eGache1.setValue(c.strike1);
        f.config.eGache2.setValue(c.strike2);
        dialogs.clearCalls();
        // The answer is queued only when a question is expected, so an unexpected dialog gets
        // none.
        if (c.answer)
            dialogs.answer(*c.answer);
        received->clear();
        f.config.bWriteCfg.click();

        const auto asked = dialogs.calls(ui::DialogCall::Type::Message);
        // ASSERT rather than EXPECT so asked[0] is never read from an empty list.
        ASSERT_EQ(asked.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(asked[0].message.kind, ui::MessageKind::Warning);
            EXPECT_EQ(asked[0].message.text, QString::fromLatin1(c.question));
            EXPECT_EQ(asked[0].message.buttons, ui::DialogButton::Ok | ui::DialogButton::Cancel);
        }
        EXPECT_EQ(received->writes(), c.writes + QStringList{kReadoutBeep});
    }
}

// With firmware build 530 and the strike page checked, page 0 gets 0x04 in its last option byte;
// with the page unchecked it stays 0.
TEST_F(ConfigFixture, OldFirmwareWithStrikeTimesSetsBitTwo)
{
    selectReader(QStringLiteral("127.0.77.13"), QStringLiteral("Reader V5.30"));
    TfPrincipale &f = *form;
    // Guards that the version string was parsed to build 530 before relying on it.
    ASSERT_EQ(f.readers.state.identity.build, 530);
    Apply(f, {});
    f.config.bWriteCfg.click();
    EXPECT_EQ(received->writes(),
              Lines({"A9 00 00 6 :00:00:00:04:00:00", "A9 01 00 4 :00:00:00:03", "37 00 01 0"}));
    // Without the strike page the box is left alone.
    Apply(f, {0, true, 0, false, false, "VBR", false, ""});
    received->clear();
    f.config.bWriteCfg.click();
    EXPECT_EQ(received->writes(), Lines({"A9 00 00 6 :00:00:00:00:00:00", "37 00 01 0"}));
}

// "0001", "002", "0003" hold 4 + 3 + 4 = 11 characters once line breaks are dropped, which is not
// a whole number of centres, so page 4 is withheld.
TEST_F(ConfigFixture, BadCentresListSendsNoCentresAndSaysWhy)
{
    selectReader(QStringLiteral("127.0.77.14"));
    TfPrincipale &f = *form;
    Apply(f, {0, true, 0, false, false, "VBR", false, "0001\r\n002\r\n0003"});
    clearLogs();
    f.config.bWriteCfg.click();
    // The other pages go; the centres do not.
    EXPECT_EQ(received->writes(), Lines({"A9 00 00 6 :00:00:00:00:00:00", "37 00 01 0"}));
    const QStringList expected = {QStringLiteral("Erreur : liste de centres"), QString(),
                                  QStringLiteral("11 car.")};
    // The error is three main-log lines: the message, an empty line and the character count.
    EXPECT_EQ(f.shell.MainMemo.lines().mid(f.shell.MainMemo.lines().indexOf(expected[0]), 3), expected);
    EXPECT_EQ(debugLines(QStringLiteral("11 car.")).size(), 1);
    EXPECT_EQ(debugLines(QStringLiteral("-write centers")).size(), 0);
    // The read-back shows the reader's list again.
    EXPECT_EQ(f.config.mCentres.lines(), QStringList({QStringLiteral("1000")}));
}

TEST_F(ConfigFixture, TooManyCentresAreRefused)
{
    selectReader(QStringLiteral("127.0.77.15"));
    TfPrincipale &f = *form;
    QStringList centres;
    // Produces "0001" up to "0080" in upper case: 128 valid centres, one over the limit.
    for (int i = 1; i <= 128; ++i)
        centres << QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
    Apply(f, {0, true, 0, false, false, "VBR", false, ""});
    // Set after Apply, whose empty centres text would otherwise replace the list.
    f.config.mCentres.setLines(centres);
    clearLogs();
    f.config.bWriteCfg.click();
    EXPECT_EQ(received->writes(), Lines({"A9 00 00 6 :00:00:00:00:00:00", "37 00 01 0"}));
    EXPECT_EQ(mainLines(QStringLiteral("Erreur : liste de centres, 128 centres (127 au plus)")).size(), 1);
}

TEST_F(ConfigFixture, AFailedPageDoesNotStopTheOthers)
{
    selectReader(QStringLiteral("127.0.77.16"));
    TfPrincipale &f = *form;
    Apply(f, {0x0001, true, 0, false, true, "VBR", true, "0001"});
    // The fault makes the first page go unanswered; the command returns "ok" when accepted.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 noanswer")), QStringLiteral("ok"));
    clearLogs();
    f.config.bWriteCfg.click();
    const QStringList log = WriteLines(f.shell.MainMemo);
    // Checked before indexing log[0] and log[1].
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Ecriture de la configuration du lecteur (0)"));
    // The failed page logs "Erreur" right after its own line, before any later page.
    EXPECT_EQ(log[1], QStringLiteral("Erreur"));
    // Every later page was still sent.
    for (const char *frame : {">> :FD:01:A9:02:00:03:56:42:52", ">> :FD:01:A9:01:00:04:00:00:00:03",
                              ">> :FD:01:A9:04:00:02:00:01"})
        EXPECT_EQ(debugLines(QString::fromLatin1(frame)).size(), 1) << frame;
    EXPECT_TRUE(f.config.bWriteCfg.enabled());
    EXPECT_EQ(f.shell.writeProgress.position(), 0);
}

// With chkReboot checked the write ends with a 01 frame instead of the read-back, and reader
// scanning restarts every 4000 ms.
TEST_F(ConfigFixture, RebootInsteadOfReadBack)
{
    selectReader(QStringLiteral("127.0.77.17"));
    TfPrincipale &f = *form;
    Apply(f, {});
    f.config.mCentres.clear();
    f.config.chkReboot.setChecked(true);
    f.config.bWriteCfg.click();
    EXPECT_EQ(received->writes(),
              Lines({"A9 00 00 6 :00:00:00:00:00:00", "A9 01 00 4 :00:00:00:03", "01 00 00 0"}));
    // No instruction 0x15 frame: the read-back did not run.
    EXPECT_TRUE(received->withIns(0x15).isEmpty());
    EXPECT_EQ(debugLines(QStringLiteral("reboot lecteur")).size(), 1);
    EXPECT_TRUE(form->readers.timerScan.enabled());
    EXPECT_EQ(form->readers.timerScan.interval(), 4000);
    // After the reboot, resynchronisation on listing follows the cbSynchro box.
    EXPECT_EQ(f.readers.state.resyncOnListage, f.links.cbSynchro.checked());
}

// In plain mode the button writes eLeds upper-cased; in advanced mode it asks first, with eLeds
// upper-cased as the default. Cancel or a text that is not three letters sends nothing.
TEST_F(ConfigFixture, LedButton)
{
    selectReader(QStringLiteral("127.0.77.18"));
    TfPrincipale &f = *form;
    struct Case {
        bool advanced;
        const char *text;
        std::optional<QString> typed; // nullopt: Cancel in the input box
        QStringList writes;
    };
    const Case cases[] = {
        {false, "vbr", QString(), Lines({"A9 02 00 4 :56:42:52:00"})},
        {true, "VBR", QStringLiteral("rgb"), Lines({"A9 02 00 4 :52:47:42:00"})},
        {true, "VBR", std::nullopt, {}},
        {false, "VB", QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        f.shell.mode.advanced = c.advanced;
        f.config.eLeds.setText(QString::fromLatin1(c.text));
        f.config.cbCfgL.setChecked(true);
        dialogs.clearCalls();
        // Only advanced mode shows the input box, so a scripted answer is queued only then.
        if (c.advanced)
            c.typed ? dialogs.push(ui::ScriptedAnswer::withText(*c.typed))
                    : dialogs.push(ui::ScriptedAnswer::cancel());
        received->clear();
        clearLogs();
        f.config.btnLEDs.click();
        EXPECT_EQ(received->writes(), c.writes);
        // The page 2 log line appears in every case, even when Cancel or a bad text sends nothing.
        EXPECT_EQ(mainLines(QStringLiteral("Ecriture de la configuration du lecteur (2)")).size(), 1);
        EXPECT_TRUE(f.config.btnLEDs.enabled());
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::InputQuery), c.advanced ? 1 : 0);
        if (c.advanced) {
            const ui::DialogCall *asked = dialogs.last(ui::DialogCall::Type::InputQuery);
            EXPECT_EQ(asked->title, QStringLiteral("Configuration des LED RGB"));
            EXPECT_EQ(asked->text, QStringLiteral("valeurs:"));
            EXPECT_EQ(asked->defaultText, QString::fromLatin1(c.text).toUpper());
        }
        if (!c.writes.isEmpty()) {
            // A sent LED page leaves cbCfgL unchecked.
            EXPECT_FALSE(f.config.cbCfgL.checked());
        }
    }
    // Logged once, by the "VB" case.
    EXPECT_EQ(mainLines(QStringLiteral("Erreur : couleurs des LEDs \"VB\" (3 lettres attendues)")).size(), 1);
}

// After the reader's LED page is filled with non-letters, the readout leaves eLeds empty, so no
// letters of an earlier reader remain to be written.
TEST_F(ConfigFixture, AReadoutStartsWithNothingOfThePreviousReader)
{
    selectReader(QStringLiteral("127.0.77.19"));
    TfPrincipale &f = *form;
    ASSERT_EQ(f.config.eLeds.text(), QStringLiteral("VBR"));
    // The reader's LED page becomes unreadable (not letters): the readout refuses it.
    ASSERT_TRUE(f.config.SendToReader(0xA9, 2, 0, QByteArray::fromHex("01020300")).ok);
    clearLogs();
    f.readers.bVersionClick();
    ASSERT_FALSE(mainLines(QStringLiteral("Info lecteur, version")).isEmpty());
    EXPECT_TRUE(mainLines(QStringLiteral("Info lecteur, led")).isEmpty());
    EXPECT_TRUE(f.config.eLeds.text().isEmpty()) << f.config.eLeds.text().toStdString();

    // A preset that writes the LEDs then sends no letters read from an earlier reader.
    received->clear();
    // Applies a preset and writes; the empty LED text is refused with an error instead of sending
    // page 2.
    f.config.btnLectSHT.click();
    f.config.bWriteCfg.click();
    EXPECT_TRUE(received->writes().filter(QStringLiteral("A9 02")).isEmpty())
        << received->writes().join('\n').toStdString();
    EXPECT_EQ(mainLines(QStringLiteral("Erreur : couleurs des LEDs \"\" (3 lettres attendues)")).size(), 1);

    // The words page is lost: the "Config" field keeps no word of the reader read before.
    f.config.eDataCfg.setText(QStringLiteral("ABCD12340000"));
    // The reader stops answering instruction 0x15 after its first answer, so the words page of
    // this readout is lost.
    ASSERT_EQ(fleet->execute("fault 1 noanswer on 0x15 after 1"), "ok");
    f.readers.bVersionClick();
    EXPECT_TRUE(f.config.eDataCfg.text().isEmpty()) << f.config.eDataCfg.text().toStdString();
}

// "Ecrire Config" ends with what the read-back found: the same configuration, or the options
// the reader changed by itself.
TEST_F(ConfigFixture, TheWriteEndsWithWhatTheReadBackFound)
{
    // The final "Configuration" line compares the read-back with what was written: identical, the
    // options the reader changed itself, or the number of errors.
    selectReader(QStringLiteral("127.0.77.60"));
    TfPrincipale &f = *form;
    Apply(f, {0x0001, true, 0x0003, false, false, "VBR", true, ""});
    clearLogs();
    f.config.bWriteCfg.click();
    EXPECT_EQ(mainLines(QStringLiteral("Configuration ")), QStringList{"Configuration écrite et relue identique"})
        << f.shell.MainMemo.text().toStdString();

    // The reader sets the option of cbCfg2 by itself before the read-back.
    const ui::CheckBox &second = *f.config.cbCfg(2);
    // tag() is taken as each box's bit number in the option word; the word is placed big-endian in
    // bytes 2 and 3 of page 0, after 0003 for the card types.
    const quint16 word = quint16(1u << f.config.cbCfg(1)->tag() | 1u << second.tag());
    // Runs when the read-back's splash appears, so the reader's page 0 changes after the write and
    // before it is read again.
    dialogs.onCall = [&](const ui::DialogCall &call) {
        if (call.type == ui::DialogCall::Type::ShowSplash && call.text == QLatin1String("Lecture informations..."))
            fleet->reader(1)->core().unit(0).pages().write(
                0, 0, QByteArray::fromHex("0003") + QByteArray(1, char(word >> 8)) + QByteArray(1, char(word)) +
                          QByteArray(2, '\0'));
    };
    clearLogs();
    f.config.bWriteCfg.click();
    // Cleared so the next write is not altered.
    dialogs.onCall = {};
    EXPECT_EQ(mainLines(QStringLiteral("Configuration ")),
              QStringList{"Configuration écrite ; le lecteur a changé de lui-même : " + second.caption().trimmed() +
                          " activé"})
        << f.shell.MainMemo.text().toStdString();
    // The "Config" field shows the word read back, not the one written.
    EXPECT_EQ(f.config.eDataCfg.text(),
              QStringLiteral("0003") + QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper() + "0000");

    // A reader that refuses the words page: not written.
    ASSERT_EQ(fleet->execute("fault 1 refuse on 0xA9"), "ok");
    clearLogs();
    f.config.bWriteCfg.click();
    // The refused words page makes the summary report the error count instead of a comparison.
    EXPECT_EQ(mainLines(QStringLiteral("Configuration ")).value(0), "Configuration non écrite : 1 erreur(s)")
        << f.shell.MainMemo.text().toStdString();
}
