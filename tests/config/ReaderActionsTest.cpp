// The reader actions against a virtual reader: beep, strike, restart, bootloader, the preset
// menu items that write, and the manual commands they prepare.
#include "ConfigFixture.h"

#include <QTimer>

#include "support/Wait.h"

TEST_F(ConfigFixture, StrikeCommands)
{
    selectReader(QStringLiteral("127.0.77.30"));
    TfPrincipale &f = *form;
    struct Case {
        int time;
        int unit;   // 0 "Sec", 1 "Mn"
        int choice; // rgGache
        const char *command;
        const char *log;
    };
    // 200 s goes out as 0x83, three minutes with the minute flag, and 5 minutes as 0x85. Choices 2
    // and 4 send second byte 01 and log autorisation:False; choices 0, 1 and 3 send 00 and log
    // True.
    const Case cases[] = {
        {2, 0, 1, "34 00 02 0", "gache 2s, autorisation:True"},
        {200, 0, 1, "34 00 83 0", "gache 200s, autorisation:True"},
        {5, 1, 4, "34 01 85 0", "gache 5s, autorisation:False"},
        {1, 0, 2, "34 01 01 0", "gache 1s, autorisation:False"},
        {3, 0, 0, "34 00 03 0", "gache 3s, autorisation:True"},
        {3, 0, 3, "34 00 03 0", "gache 3s, autorisation:True"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        f.config.strikeTime.setValue(c.time);
        f.config.rgGacheMul.click(c.unit);
        f.config.rgGache.setItemIndex(c.choice);
        f.config.strikeDelay.setValue(10);
        received->clear();
        clearLogs();
        f.config.bGache.click();
        // Each click sends exactly one strike frame and writes one matching line to the main log.
        EXPECT_EQ(received->writes(), QStringList({QString::fromLatin1(c.command)}));
        EXPECT_EQ(mainLines(QString::fromLatin1(c.log)).size(), 1);
        // The button is enabled again after the click, so the next case can press it.
        EXPECT_TRUE(f.config.bGache.enabled());
    }
}

TEST_F(ConfigFixture, BeepCommands)
{
    selectReader(QStringLiteral("127.0.77.31"));
    TfPrincipale &f = *form;
    // "Bip" is checked at this point, so the button sends the beep command with a count of 2.
    f.config.bBips.click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("37 00 02 0")}));
    EXPECT_TRUE(f.config.bBips.enabled());

    // "Bip" unchecked: nothing.
    received->clear();
    f.config.cbBip.setChecked(false);
    f.config.bBips.click();
    EXPECT_TRUE(received->all().isEmpty());
    EXPECT_TRUE(f.config.bBips.enabled());

    // Asked while another command waits: dropped when that command still waits 150 ms later,
    // sent when it has finished by then.
    f.config.cbBip.setChecked(true);
    // The busy flag marks a command still waiting for its answer. It stays set through this call,
    // so BeepReader drops the beep.
    f.links.send.busy = true;
    f.config.BeepReader(3);
    EXPECT_TRUE(received->all().isEmpty());
    // The zero-delay timer clears the flag while BeepReader waits, which needs the event loop to
    // run during that wait; the beep then goes out with a count of 3.
    QTimer::singleShot(0, &f, [&f] { f.links.send.busy = false; });
    f.config.BeepReader(3);
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("37 00 03 0")}));
}

TEST_F(ConfigFixture, RebootAndBootloader)
{
    selectReader(QStringLiteral("127.0.77.32"));
    TfPrincipale &f = *form;
    // With synchronisation off and resyncOnListage set, the checks below show that the restart
    // clears that flag and starts the scan timer at 4000 ms.
    f.links.cbSynchro.setChecked(false);
    f.readers.state.resyncOnListage = true;
    f.readers.pmReaderActions.item(QStringLiteral("reboot1"))->click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("01 00 00 0")}));
    EXPECT_EQ(debugLines(QStringLiteral("reboot lecteur")).size(), 1);
    EXPECT_TRUE(form->readers.timerScan.enabled());
    EXPECT_EQ(form->readers.timerScan.interval(), 4000);
    EXPECT_FALSE(f.readers.state.resyncOnListage);
    // The scan timer is stopped here because the test continues with the same reader.
    form->readers.timerScan.setEnabled(false);

    // The reader is back: the bootloader command, from the button and from the menu.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet->reader(1)->restarting(0); }));
    // The bootloader is tried only after the simulated reader has finished restarting and the link
    // is synchronised again.
    f.links.cbSynchro.setChecked(true);
    f.links.Synchronise(1);
    received->clear();
    clearLogs();
    f.config.bootloaderButton.click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("35 00 00 0")}));
    EXPECT_EQ(debugLines(QStringLiteral("lecteur en bootloader")).size(), 1);
    // A single click of the button produces both debug lines.
    EXPECT_EQ(debugLines(QStringLiteral("-mode bootloader")).size(), 1);
}

TEST_F(ConfigFixture, ManualCommandItemsSendNothing)
{
    TfPrincipale &f = started();
    struct Case {
        const char *item;
        const char *frame;
    };
    const Case cases[] = {
        {"Bip1", ":37:00:02:00"},
        {"Gache1sok1", ":34:00:01:00"},
        {"Gache0snok1", ":34:01:00:00"},
    };
    for (const Case &c : cases) {
        // Each item only fills the manual frame field with its command as colon-separated hex
        // bytes and empties eData2.
        f.readers.pmCommandes.item(QString::fromLatin1(c.item))->click();
        EXPECT_EQ(f.netsetup.frameText.text(), QString::fromLatin1(c.frame)) << c.item;
        EXPECT_EQ(f.netsetup.eData2.text(), "") << c.item;
    }
    // Nothing went out: a command would have waited for its answer and timed out.
    EXPECT_TRUE(mainLines(QStringLiteral("pas de réponse")).isEmpty())
        << f.shell.MainMemo.text().toStdString();
}

TEST_F(ConfigFixture, PresetMenuItemsWrite)
{
    selectReader(QStringLiteral("127.0.77.33"));
    TfPrincipale &f = *form;
    // Precondition: the centres control holds one centre, 1000. The chip preset writes it as a
    // two-byte centres page, and the other presets write an empty centres page.
    ASSERT_EQ(f.config.mCentres.lines(), QStringList({QStringLiteral("1000")}));
    struct Case {
        const char *item;
        QStringList writes;
    };
    const Case cases[] = {
        {"Cfglecteurpuce1",
         {QStringLiteral("A9 00 00 6 :00:0A:00:00:00:00"), QStringLiteral("A9 02 00 4 :56:42:52:00"),
          QStringLiteral("A9 01 00 4 :00:00:00:03"), QStringLiteral("A9 04 00 2 :10:00")}},
        {"Cfglecteurtsp1",
         {QStringLiteral("A9 00 00 6 :00:0A:00:01:00:00"), QStringLiteral("A9 01 00 4 :00:00:00:03"),
          QStringLiteral("A9 04 00 0")}},
        {"Cfglecteurcran1",
         {QStringLiteral("A9 00 00 6 :00:0A:10:01:00:00"), QStringLiteral("A9 01 00 4 :00:00:00:03"),
          QStringLiteral("A9 04 00 0")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        received->clear();
        f.readers.pmReaderActions.item(QString::fromLatin1(c.item))->click();
        // Each preset's page writes are followed by the readout beep, and no message dialog
        // appears.
        EXPECT_EQ(received->writes(), c.writes + QStringList{kReadoutBeep});
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Message), 0);
    }

    // While "Ecrire Config" is unavailable the items only say so.
    f.config.bWriteCfg.setEnabled(false);
    received->clear();
    f.readers.pmReaderActions.item(QStringLiteral("Cfglecteurpuce1"))->click();
    EXPECT_TRUE(received->writes().isEmpty());
    const ui::DialogCall *said = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->message.kind, ui::MessageKind::Error);
    EXPECT_EQ(said->message.text, QStringLiteral("non disponible"));
    EXPECT_EQ(said->message.buttons, ui::DialogButtons(ui::DialogButton::Ok));
}
