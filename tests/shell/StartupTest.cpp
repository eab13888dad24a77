// Start-up: the window as created, the deferred initialisation on the first Timer1 tick,
// the modes and the settings file.
#include <QFile>

#include "ShellFixture.h"

using Startup = ShellFixture;

// A created window waits for formTimer (333 ms) before initialising.
TEST_F(Startup, LinkBoxesAreUnusableUntilTheFirstTimer1Tick)
{
    TfPrincipale &w = create();
    EXPECT_TRUE(w.shell.formTimer.enabled());
    EXPECT_EQ(w.shell.formTimer.interval(), 333);
    for (ui::CheckBox *box : {&w.links.cbUSB, &w.links.cbCom, &w.links.cbIP}) {
        EXPECT_FALSE(box->enabled()) << box->caption().toStdString();
        EXPECT_FALSE(box->checked()) << box->caption().toStdString();
    }
    EXPECT_TRUE(w.shell.MainMemo.isEmpty());
    // The debug log name comes from the fixed clock, 14:05:09, as "log" + hhmmss.
    EXPECT_EQ(w.shell.state.debugLogFileName, "log140509.txt");
    EXPECT_EQ(w.links.send.linkKind, LINK_NONE);
    EXPECT_EQ(w.readers.rgReader.count(), 0);
    EXPECT_EQ(w.readers.rgReader.columns(), 1);
    EXPECT_FALSE(w.dm.usbPresent);
    // Basic mode: the tabs of the main page control are hidden, "Mode avancé" shown.
    EXPECT_FALSE(w.shell.tsOptionsLog.tabVisible());
    EXPECT_TRUE(w.shell.lblAdvanced.visible());
    EXPECT_TRUE(w.readers.bDetect.enabled());

    int initialised = 0;
    QObject::connect(&w, &TfPrincipale::initialised, [&] { ++initialised; });
    // The first tick runs the deferred initialisation. The timer then turns itself off and emits
    // initialised once.
    w.shell.formTimer.fire();

    for (ui::CheckBox *box : {&w.links.cbUSB, &w.links.cbCom, &w.links.cbIP}) {
        EXPECT_TRUE(box->enabled()) << box->caption().toStdString();
        EXPECT_FALSE(box->checked()) << box->caption().toStdString();
    }
    EXPECT_FALSE(w.shell.formTimer.enabled());
    EXPECT_TRUE(w.shell.state.initDone);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(w.shell.MainMemo.lines(),
              QStringList({"Démarrage de l'application", "Initialisation des paramètres"}));
    EXPECT_EQ(w.shell.MemoDebug.lines(), QStringList({"-init done."}));
    EXPECT_EQ(w.shell.readProgress.maximum(), 3);
    EXPECT_EQ(w.shell.readProgress.position(), 0);
    EXPECT_EQ(w.script.state, SCR_OFF);
    // The log folder is READERDESK_LOG_DIR with a slash added.
    EXPECT_EQ(w.shell.state.logFolder, logDir.path() + "/");
    EXPECT_EQ(w.netsetup.eIPfixe.text(), "192.168.1.180");

    // Later ticks do not initialise again.
    w.shell.formTimer.fire();
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(w.shell.MainMemo.lineCount(), 2);
}

// Box n shows bit n as 2^(n-1), except boxes 12 and 13, which show each other's bit.
TEST_F(Startup, ConfigurationBoxesShowTheirBitInTheirHint)
{
    TfPrincipale &w = started();
    const struct {
        ui::CheckBox *box;
        const char *hint;
    } cases[] = {
        {w.config.cbCfg(1), "bit 1 (2^0 = 0x0001)"},    {w.config.cbCfg(3), "bit 3 (2^2 = 0x0004)"},
        {w.config.cbCfg(6), "bit 6 (2^5 = 0x0020)"},    {w.config.cbCfg(11), "bit 11 (2^10 = 0x0400)"},
        {w.config.cbCfg(12), "bit 13 (2^12 = 0x1000)"}, {w.config.cbCfg(13), "bit 12 (2^11 = 0x0800)"},
        {w.config.cbCfg(16), "bit 16 (2^15 = 0x8000)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.box->hint(), QString::fromUtf8(c.hint)) << c.box->name().toStdString();
        EXPECT_TRUE(c.box->showHint());
    }
    // Lookups by number give a pointer, and 17 is past the last box.
    EXPECT_EQ(w.config.cbCfg(12), w.config.cbCfg(12));
    EXPECT_EQ(w.config.cbCfg(17), nullptr);
    EXPECT_FALSE(w.config.cbCfg(16)->enabled());
}

// An octet that is missing or not a number becomes 255. "300" becomes 44, which is 300 - 256.
TEST_F(Startup, FixedAddressTakesTheFirstThreeOctetsOrTwoHundredFiftyFive)
{
    const struct {
        const char *host;
        const char *fixed;
    } cases[] = {
        {"192.168.1.20", "192.168.1.180"}, {"10.0.7.254", "10.0.7.180"},   {"", "255.255.255.180"},
        {"10.0", "10.255.255.180"},        {"172.x.3.4", "172.255.3.180"}, {"300.1.2.3", "44.1.2.180"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfPrincipale::FixedAddressFor(c.host), c.fixed) << c.host;

    // The fixture gives the window an empty local address, so all three octets become 255.
    localAddress.clear();
    EXPECT_EQ(started().netsetup.eIPfixe.text(), "255.255.255.180");
}

// Each call to started() replaces the previous window. A known semaphore only adds a warning line,
// and nothing is asked to close.
TEST_F(Startup, TheMakersProgramsRunningOnlyGiveAWarning)
{
    const struct {
        const char *semaphore;
        bool warned;
    } cases[] = {
        {"SEMREZI11", true}, {"OVL_SEM_SERVICE", true}, {"OVL_SEM_SRV_MESSAGE", true}, {"AUTRE_SEM", false}};
    for (const auto &c : cases) {
        semaphores = {c.semaphore};
        TfPrincipale &w = started();
        EXPECT_EQ(w.shell.MainMemo.lines().contains("!!!!! Quittez tous les logiciels Orvel"), c.warned)
            << c.semaphore;
        EXPECT_TRUE(closeRequests.isEmpty());
    }
}

// "/Client" and "CLIENT_TECH" both give client mode 1, so a leading slash, the case and a "_TECH"
// suffix do not give tech mode.
TEST_F(Startup, ModeArgumentsAreLoggedAndSetTheState)
{
    const struct {
        QStringList arguments;
        int mode;
        const char *line;
    } cases[] = {
        {{"tech"}, 2, " - mode tech -"},
        {{"/Client"}, 1, " - mode client -"},
        {{"CLIENT_TECH"}, 1, " - mode client -"},
        {{"riveve"}, 3, " - mode client RIVEVE -"},
    };
    for (const auto &c : cases) {
        TfPrincipale &w = started(c.arguments);
        EXPECT_EQ(w.shell.mode.startMode, c.mode);
        EXPECT_EQ(w.shell.MainMemo.lines().last(), QString::fromUtf8(c.line));
        // Only tech mode opens the points access. Only RIVEVE expects centre "2962" and access
        // index 1.
        EXPECT_EQ(w.shell.mode.pointsAccess, c.mode == 2);
        EXPECT_EQ(w.shell.mode.expectedCentre, c.mode == 3 ? "2962" : "");
        EXPECT_EQ(w.shell.mode.expectedAccessIndex, c.mode == 3 ? 1 : 0);
    }
}

namespace {
// The file has a comment line, quotes and ';' inside a value, an empty value, and key 3 after a
// missing key 2.
QString writeIni(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; lecteurs du centre\n"
               "[GrosV4S]\n"
               "0=Orvel,V4;\"gros\" lecteur ; porte 1\n"
               "1=12\n"
               "[MiniV4S]\n"
               "0=mini\n"
               "1=\n"
               "3=quatre\n");
    return path;
}
} // namespace

// A single argument that is not a mode is read as the settings file, leaving mode 0.
TEST_F(Startup, TheSettingsFileIsReadAndEchoedValueByValue)
{
    const QString ini = writeIni(logPath("Lecteurs.ini"));
    TfPrincipale &w = started({ini});
    EXPECT_EQ(w.shell.mode.startMode, 0);
    const auto &lists = w.shell.state.settingsLists;
    // The value is kept verbatim: quotes and the ';' after a space are not treated as a comment.
    EXPECT_EQ(lists[0], QStringList({"Orvel,V4;\"gros\" lecteur ; porte 1", "12"}));
    // GrosV4S fills list 0 and MiniV4S fills list 2; lists 1 and 3 get no section.
    EXPECT_TRUE(lists[1].isEmpty());
    // Three keys: 0, 1 and 2 are read; "2" is missing and "3" is never read.
    EXPECT_EQ(lists[2], QStringList({"mini", "", ""}));
    EXPECT_TRUE(lists[3].isEmpty());
    // Each value read is echoed as "Section#key" : value, before "-init done.".
    EXPECT_EQ(w.shell.MemoDebug.lines(), QStringList({
                                             "\"GrosV4S#0\" : Orvel,V4;\"gros\" lecteur ; porte 1",
                                             "\"GrosV4S#1\" : 12",
                                             "\"MiniV4S#0\" : mini",
                                             "\"MiniV4S#1\" : ",
                                             "\"MiniV4S#2\" : ",
                                             "-init done.",
                                         }));
}

// A file given with a second argument is not read, and "tech" is ignored too. A missing file reads
// nothing and shows no dialog.
TEST_F(Startup, TwoArgumentsOrAMissingFileReadNothing)
{
    const QString ini = writeIni(logPath("Lecteurs.ini"));
    for (const QStringList &arguments : {QStringList{ini, "tech"}, QStringList{logPath("absent.ini")}}) {
        TfPrincipale &w = started(arguments);
        EXPECT_EQ(w.shell.mode.startMode, 0);
        EXPECT_FALSE(w.shell.mode.pointsAccess);
        for (const QStringList &list : w.shell.state.settingsLists)
            EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(w.shell.MemoDebug.lines(), QStringList({"-init done."}));
        EXPECT_EQ(w.shell.MainMemo.lineCount(), 2);
        EXPECT_EQ(dialogs.calls().size(), 0u);
    }
}

TEST_F(Startup, ShutdownShowsItsSplashAndEmptiesTheLists)
{
    TfPrincipale &w = started({writeIni(logPath("Lecteurs.ini"))});
    // A queued frame and a running timer let the test check that closing clears both.
    w.dm.receivePath.queueFrame(QByteArray("\xFD\x01\x54", 3));
    w.shell.formTimer.setEnabled(true);
    w.FormClose();
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::ShowSplash), 1);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::ShowSplash)->text, "Fermeture en cours, libération usb...");
    // The splash is shown while closing and hidden again by the end.
    EXPECT_FALSE(dialogs.splashVisible());
    EXPECT_FALSE(w.shell.formTimer.enabled());
    EXPECT_TRUE(w.dm.receivePath.queue().isEmpty());
    for (const QStringList &list : w.shell.state.settingsLists)
        EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(w.shell.MainMemo.lines().last(), "Désactivation de l'usb");
    // Closing twice does nothing more.
    w.FormClose();
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::ShowSplash), 1);
}
