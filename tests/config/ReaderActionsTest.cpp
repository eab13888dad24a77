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
        f.JvSpinGache.setValue(c.time);
        f.rgGacheMul.click(c.unit);
        f.rgGache.setItemIndex(c.choice);
        f.jvSpinDelaigache.setValue(10);
        received->clear();
        clearLogs();
        f.bGache.click();
        EXPECT_EQ(received->writes(), QStringList({QString::fromLatin1(c.command)}));
        EXPECT_EQ(mainLines(QString::fromLatin1(c.log)).size(), 1);
        EXPECT_TRUE(f.bGache.enabled());
    }
}

TEST_F(ConfigFixture, BeepCommands)
{
    selectReader(QStringLiteral("127.0.77.31"));
    TfPrincipale &f = *form;
    f.bBips.click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("37 00 02 0")}));
    EXPECT_TRUE(f.bBips.enabled());

    // "Bip" unchecked: nothing.
    received->clear();
    f.cbBip.setChecked(false);
    f.bBips.click();
    EXPECT_TRUE(received->all().isEmpty());
    EXPECT_TRUE(f.bBips.enabled());

    // Asked while another command waits: dropped when that command still waits 150 ms later,
    // sent when it has finished by then.
    f.cbBip.setChecked(true);
    f.send.busy = true;
    f.BeepReader(3);
    EXPECT_TRUE(received->all().isEmpty());
    QTimer::singleShot(0, &f, [&f] { f.send.busy = false; });
    f.BeepReader(3);
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("37 00 03 0")}));
}

TEST_F(ConfigFixture, RebootAndBootloader)
{
    selectReader(QStringLiteral("127.0.77.32"));
    TfPrincipale &f = *form;
    f.cbSynchro.setChecked(false);
    f.readers.resyncOnListage = true;
    f.pmReaderActions.item(QStringLiteral("reboot1"))->click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("01 00 00 0")}));
    EXPECT_EQ(debugLines(QStringLiteral("reboot lecteur")).size(), 1);
    EXPECT_TRUE(dm->TimerScan.enabled());
    EXPECT_EQ(dm->TimerScan.interval(), 4000);
    EXPECT_FALSE(f.readers.resyncOnListage);
    dm->TimerScan.setEnabled(false);

    // The reader is back: the bootloader command, from the button and from the menu.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet->reader(1)->restarting(0); }));
    f.cbSynchro.setChecked(true);
    f.Synchronise(1);
    received->clear();
    clearLogs();
    f.btn3.click();
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("35 00 00 0")}));
    EXPECT_EQ(debugLines(QStringLiteral("lecteur en bootloader")).size(), 1);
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
        f.pmCommandes.item(QString::fromLatin1(c.item))->click();
        EXPECT_EQ(f.Edit5.text(), QString::fromLatin1(c.frame)) << c.item;
        EXPECT_EQ(f.eData2.text(), "") << c.item;
    }
    // Nothing went out: a command would have waited for its answer and timed out.
    EXPECT_TRUE(mainLines(QStringLiteral("pas de réponse")).isEmpty()) << f.MainMemo.text().toStdString();
}

TEST_F(ConfigFixture, PresetMenuItemsWrite)
{
    selectReader(QStringLiteral("127.0.77.33"));
    TfPrincipale &f = *form;
    ASSERT_EQ(f.mCentres.lines(), QStringList({QStringLiteral("1000")}));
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
        f.pmReaderActions.item(QString::fromLatin1(c.item))->click();
        EXPECT_EQ(received->writes(), c.writes + QStringList{kReadoutBeep});
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Message), 0);
    }

    // While "Ecrire Config" is unavailable the items only say so.
    f.bWriteCfg.setEnabled(false);
    received->clear();
    f.pmReaderActions.item(QStringLiteral("Cfglecteurpuce1"))->click();
    EXPECT_TRUE(received->writes().isEmpty());
    const ui::DialogCall *said = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->message.kind, ui::MessageKind::Error);
    EXPECT_EQ(said->message.text, QStringLiteral("non disponible"));
    EXPECT_EQ(said->message.buttons, ui::DialogButtons(ui::DialogButton::Ok));
}
