// The Listage and the broadcast search with IP readers on test hosts of the rdhosts
// namespace (real broadcasts on a veth pair): a full Listage over USB, a serial port and IP;
// modules whose reader does not answer; "Scan IP"; the network guard on the interfaces.
// Skipped without the test-host namespace; the search never uses another interface.
#include "SimWindow.h"
#include "support/HostFleet.h"

#include <QCoreApplication>
#include <QSet>

#include "platform/SerialPorts.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Fixture for the broadcast tests: SetUp narrows the search to two interfaces, hosts() starts a
// fleet of test hosts, and reason says why the test-host namespace is unavailable, which makes the
// tests skip.
class ListageNet : public SimWindow {
protected:
    void SetUp() override
    {
        SimWindow::SetUp();
        // The search may use only the loopback and the veth end vt0, so no broadcast leaves the
        // test setup; RefusedInterfaceIsNeverSearched narrows this further to lo alone.
        settings.searchInterfaces = {QStringLiteral("lo"), QStringLiteral("vt0")};
    }
    // Reports a failed start as a non-fatal failure carrying the fleet's error text, and returns
    // the result so the caller can ASSERT on it and stop.
    bool hosts(HostFleet &fleet, const HostFleet::Options &o)
    {
        QString error;
        const bool ok = fleet.start(o, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // Read once for each fixture; an empty string means the test hosts can run.
    QString reason = HostFleet::unavailableReason();
};

TEST_F(ListageNet, FullListageOverUsbSerialAndIp)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    HostFleet ip;
    HostFleet::Options o;
    o.firstAddress = QStringLiteral("192.168.77.61");
    o.count = 2;
    o.firstNumber = 5;
    // This port must match the searchPort set on the window, here 30961, or the broadcast is never
    // heard; each test uses its own port and address block.
    o.udpPort = 30961;
    ASSERT_TRUE(hosts(ip, o));

    // The process id makes the HID bridge name differ for each test process.
    const QString usbName = QStringLiteral("readers-listage-usb-%1").arg(QCoreApplication::applicationPid());
    startReaders(QStringLiteral("127.0.83.2"), [&](sim::FleetOptions &f) {
        f.host.ip = false;
        f.host.usb = true;
        f.usbName = usbName;
    });
    const auto serial = testsupport::StartFleet(QStringLiteral("127.0.83.3"), [](sim::FleetOptions &f) {
        f.host.ip = false;
        f.host.pty = true;
        f.firstNumber = 3;
    });
    // The COM number given to the pty path, used in the expected "com N - lecteur 3" label.
    const int com = SerialPorts::numberFor(serial->reader(1)->ptyPath());
    settings.extraSerialPorts = {serial->reader(1)->ptyPath()};
    settings.hidBridge = usbName;
    TfPrincipale &w = start();
    w.readers.state.searchPort = 30961;
    w.links.cbSynchro.setChecked(false);

    // "USBs": the reader is found, and the rescan that follows lists it.
    w.links.cbUSB.setChecked(true);
    // Checking "USBs" runs a detection of its own; it must finish, which can take up to 10 s,
    // before the full Listage starts.
    w.links.cbUSBClick();
    ASSERT_TRUE(waitUntil([&] { return debugHas(QStringLiteral("<DetectionLecteurs 1 lecteur(s)")); }, 10000))
        << dump().toStdString();

    w.links.cbCom.setChecked(true);
    w.links.cbIP.setChecked(true);
    // Logs and dialog calls are cleared so that the checks below see only the full Listage.
    w.shell.MainMemo.clear();
    w.shell.MemoDebug.clear();
    dialogs.clearCalls();
    w.readers.bDetectClick();

    const QStringList items = w.readers.rgReader.items();
    // One USB, one serial and two IP entries, in the order of the passes.
    ASSERT_EQ(items.size(), 4) << dump().toStdString();
    EXPECT_EQ(items[0], QStringLiteral("usb - lecteur 1 (V4/5)"));
    EXPECT_EQ(items[1], QStringLiteral("com %1 - lecteur 3").arg(com));
    // The two IP modules may answer in either order, so their entries are compared as a set.
    EXPECT_EQ(QSet<QString>(items.begin() + 2, items.end()),
              (QSet<QString>{QStringLiteral("IP - lecteur 5 (192.168.77.61)"),
                             QStringLiteral("IP - lecteur 6 (192.168.77.62)")}));
    // Lecteurs[2] is the first IP entry, whichever module it is.
    EXPECT_EQ(w.readers.state.Lecteurs[2].Nom, QStringLiteral("V4/5 IP"));
    EXPECT_EQ(w.readers.state.Lecteurs[2].Liaison, LINK_IP);

    // The splash texts of the passes, in order.
    QStringList splash;
    for (const ui::DialogCall &c : dialogs.calls(ui::DialogCall::Type::ShowSplash))
        splash << c.text;
    // Each splash text must have been shown at least once.
    for (const char *text :
         {"Recherche de lecteurs...", "Recherche de lecteurs 1/3...", "Recherche de lecteur USB...",
          "Recherche de lecteurs 2/3...", "Recherche de lecteurs 3/3...", "Recherche de lecteur IP...",
          "Vérification lecteur IP 1/2...", "Vérification lecteur IP 2/2..."})
        EXPECT_TRUE(splash.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(dialogs.splashVisible());

    EXPECT_GE(mainIndex(QStringLiteral("scan \"192.168.77.255\" : 2")), 0) << dump().toStdString();
    EXPECT_GE(mainIndex(QStringLiteral("< IP: 192.168.77.61 (02-52-53-00-00-01)")), 0);
    EXPECT_TRUE(w.readers.lbMacs.items().contains(QStringLiteral("02-52-53-00-00-02")));
    EXPECT_TRUE(debugHas(QStringLiteral("+ ip 192.168.77.61")));
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.text, QStringLiteral("4 lecteur(s) trouvé(s) ."));
    EXPECT_EQ(alert->alert.position, ui::AlertPosition::BottomRight);
    EXPECT_TRUE(debugHas(QStringLiteral("<DetectionLecteurs 4 lecteur(s)")));
    // The first entry is selected and asked to answer.
    EXPECT_EQ(w.readers.rgReader.itemIndex(), 0);
    EXPECT_GE(mainIndex(QStringLiteral("Récupération des informations de usb - lecteur 1 (V4/5)...")), 0);
    EXPECT_FALSE(w.readers.state.listageRunning);
}

TEST_F(ListageNet, ModulesWhoseReaderDoesNotAnswerRevealXport)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    HostFleet ip;
    HostFleet::Options o;
    o.firstAddress = QStringLiteral("192.168.77.71");
    o.count = 2;
    o.firstNumber = 2;
    o.udpPort = 30971;
    ASSERT_TRUE(hosts(ip, o));
    ASSERT_EQ(ip.control(QStringLiteral("fault 2 noanswer")), QStringLiteral("ok"));
    TfPrincipale &w = start();
    w.readers.state.searchPort = 30971;
    w.links.cbSynchro.setChecked(false);
    w.links.cbIP.setChecked(true);
    w.netsetup.bProgXport.setVisible(false);
    w.readers.bDetectClick();
    EXPECT_EQ(w.readers.rgReader.items(), QStringList{QStringLiteral("IP - lecteur 2 (192.168.77.71)")})
        << dump().toStdString();
    EXPECT_GE(
        mainIndex(QStringLiteral("Des lecteurs n'ont pas répondu, utilisés (cfg xport / déja utilisés)")), 0);
    EXPECT_TRUE(w.netsetup.bProgXport.visible());
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.text, QStringLiteral("Des lecteurs n'ont pas répondu"));
    EXPECT_EQ(alert->alert.color, ui::Color::fromRgb(0xFF8040));
}

TEST_F(ListageNet, ScanIpListsTheModules)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    HostFleet ip;
    HostFleet::Options o;
    o.firstAddress = QStringLiteral("192.168.77.81");
    o.count = 2;
    o.udpPort = 30981;
    o.extra = {QStringLiteral("--mac"), QStringLiteral("02:20:4A:00:00:10")};
    ASSERT_TRUE(hosts(ip, o));
    TfPrincipale &w = start();
    w.readers.state.searchPort = 30981;
    w.readers.bScanIP.click();
    EXPECT_GE(mainIndex(QStringLiteral("scan \"192.168.77.255\" : 2")), 0) << dump().toStdString();
    EXPECT_GE(mainIndex(QStringLiteral("trouvé 192.168.77.81")), 0);
    EXPECT_GE(mainIndex(QStringLiteral("trouvé 192.168.77.82")), 0);
    EXPECT_EQ(w.readers.lbMacs.count(), 2);
    // The MAC found, in the colon form of the UDP configuration.
    EXPECT_TRUE(w.readers.eMac.text().startsWith(QLatin1String(":02:20:4A:00:00:1")));
    // vt0's own address and mask, as logged during the scan.
    EXPECT_TRUE(debugHas(QStringLiteral("ip:192.168.77.1 masque:255.255.255.0")));
    EXPECT_TRUE(w.readers.bScanIP.enabled());
    EXPECT_TRUE(w.readers.bScanMac.enabled());
    EXPECT_EQ(w.links.send.linkKind, LINK_IP);
}

// Broadcast search is blocked twice: first by the interface list, then by the allowed address
// ranges.
TEST_F(ListageNet, RefusedInterfaceIsNeverSearched)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    HostFleet ip;
    HostFleet::Options o;
    o.firstAddress = QStringLiteral("192.168.77.91");
    o.udpPort = 30991;
    o.extra = {QStringLiteral("--trace")};
    ASSERT_TRUE(hosts(ip, o));
    // Only lo is allowed, so vt0 is refused and no scan is sent anywhere.
    settings.searchInterfaces = {QStringLiteral("lo")};
    TfPrincipale &w = start();
    w.readers.state.searchPort = 30991;
    w.readers.bScanIPClick();
    EXPECT_TRUE(debugHas(QStringLiteral("interface réseau refusée : vt0 (192.168.77.1)")))
        << dump().toStdString();
    // The refusal is logged once, not once for each pass.
    EXPECT_EQ(w.shell.MemoDebug.lines().filter(QStringLiteral("interface réseau refusée")).size(), 1);
    EXPECT_TRUE(w.shell.MainMemo.lines().filter(QStringLiteral("scan \"")).isEmpty());
    EXPECT_TRUE(w.shell.MainMemo.lines().last().endsWith(QStringLiteral("<0 interfaces réseau>")));

    EXPECT_FALSE(ip.takeOutput().contains(QLatin1String("search from")));

    // The same search allowed: the module hears it. Then a broadcast address outside the
    // allowed ranges is refused before anything is sent.
    ToolSettings allowed = settings;
    allowed.searchInterfaces = {QStringLiteral("vt0")};
    ToolSettings::setCurrent(allowed);
    QStringList found;
    // Returns the number of modules that answered, here the one host at .91.
    EXPECT_EQ(w.readers.BroadcastSearch(QStringLiteral("192.168.77.255"), found), 1);
    allowed.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8"));
    ToolSettings::setCurrent(allowed);
    EXPECT_EQ(w.readers.BroadcastSearch(QStringLiteral("192.168.77.255"), found), 0);
    EXPECT_TRUE(debugHas(QStringLiteral("cible réseau refusée : 192.168.77.255")));
    // The refused call added nothing, so found still holds only the address from the first call.
    EXPECT_EQ(found, QStringList{QStringLiteral("192.168.77.91")});
    // Over the whole test the module heard exactly one search, the allowed one.
    EXPECT_EQ(ip.takeOutput().count(QLatin1String("search from")), 1);
}

// No fleet and only lo, so there is no need to check reason; nothing listens on port 30999.
TEST_F(ListageNet, NothingFoundAnywhere)
{
    settings.searchInterfaces = {QStringLiteral("lo")};
    TfPrincipale &w = start();
    w.readers.state.searchPort = 30999;
    // Both time-outs are shortened to 100 ms so the empty Listage ends quickly.
    w.dm.TimerTimeOut.setInterval(100);
    w.links.listageTimeout.setValue(100);
    w.links.cbIP.setChecked(true);
    w.readers.bDetectClick();
    EXPECT_EQ(w.readers.rgReader.count(), 0);
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.text, QStringLiteral("aucun lecteur trouvé ."));
    EXPECT_EQ(alert->alert.color, ui::Color::fromRgb(0xFF8080));
    EXPECT_EQ(alert->alert.position, ui::AlertPosition::CenterActiveWindow);
    // With no reader found there is nothing to connect to.
    EXPECT_FALSE(w.links.connectReader.enabled());
    EXPECT_TRUE(debugHas(QStringLiteral("detection terminée - 0 lecteur(s) trouvé(s).")));
}

} // namespace
