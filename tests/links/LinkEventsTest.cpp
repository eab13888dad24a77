// What the technician sees when links come and go: a pseudo-terminal that disappears or
// appears, the USB reader unplugged and plugged again (one scan after a burst of changes),
// a TCP connection cut by the reader, the connection dialogs of "Lect. IP" and "Lect. COM",
// and the ping.
#include "WindowFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <pty.h>
#include <unistd.h>

#include "platform/SerialPorts.h"
#include "support/HostFleet.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Fixture giving start(), startReaders(), the simulated fleet, settings, the recorded dialogs and
// the main and debug logs.
class Events : public WindowFixture {};

TEST_F(Events, PseudoTerminalThatDisappearsWhileComsIsChecked)
{
    // A single reader reachable only by its pseudo-terminal, with no IP side.
    startReaders("127.0.66.2", [](sim::FleetOptions &o) {
        o.host.pty = true;
        o.host.ip = false;
    });
    const QString path = fleet->reader(1)->ptyPath();
    // The pseudo-terminal's path is registered as an extra serial port before start(), so
    // SerialPorts can number it.
    settings.extraSerialPorts = {path};
    TfPrincipale &w = start();
    const int n = SerialPorts::numberFor(path);
    w.links.cbCom.setChecked(true);
    ASSERT_TRUE(w.links.OpenSerialPort(n));
    EXPECT_TRUE(w.links.comLed.active());
    EXPECT_EQ(w.links.comLed.hint(), QStringLiteral("ComPort%1 ouvert").arg(n));

    // Destroying the fleet closes the pseudo-terminal; the application logs a disconnection
    // carrying the unit mask of that port's name.
    fleet.reset(); // the reader goes away with its pseudo-terminal
    const QString line =
        "déconnexion unitmask:" + QString::number(SerialPorts::unitMask(SerialPorts::nameFor(n)));
    // waitForDebug() returns the line's index, or a negative value on time-out, so the whole debug
    // log is printed when it fails.
    ASSERT_GE(waitForDebug(line), 0) << debugFrom(0).join('\n').toStdString();
    EXPECT_FALSE(w.links.cbCom.checked());
    EXPECT_FALSE(w.dm.ACom1.isOpen());
    EXPECT_FALSE(w.links.comLed.active());
    EXPECT_EQ(w.links.comLed.hint(), QStringLiteral("ComPort%1 fermé").arg(n));
    // With cbCom checked, a departure also raises a four-second alert centred on the active
    // window.
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.header, "Périphérique");
    EXPECT_EQ(alert->alert.text, "déconnexion détectée, désactivation du com");
    EXPECT_EQ(alert->alert.durationMs, 4000);
    EXPECT_EQ(alert->alert.position, ui::AlertPosition::CenterActiveWindow);
    EXPECT_EQ(alert->alert.color, ui::Color::fromBgr(0x8080FF));
}

TEST_F(Events, PortsComingAndGoingWhileComsIsUncheckedOnlyWriteTheDebugLine)
{
    // A symlink path inside a temporary directory is registered before it exists; creating the
    // link later is the port's arrival.
    QTemporaryDir dir;
    const QString link = dir.filePath("com-a");
    settings.extraSerialPorts = {link};
    TfPrincipale &w = start();
    w.links.cbCom.setChecked(true); // already checked: an arrival changes nothing else
    int master, slave;
    char name[64];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    // The symlink to the new pseudo-terminal is the arrival, logged with the port's unit mask.
    ASSERT_TRUE(QFile::link(QString(name), link));
    const int n = SerialPorts::numberFor(link);
    const QString mask = QString::number(SerialPorts::unitMask(SerialPorts::nameFor(n)));
    ASSERT_GE(waitForDebug("connexion unitmask:" + mask), 0);
    EXPECT_TRUE(w.links.cbCom.checked());
    // An arrival starts no listing.
    EXPECT_FALSE(mainFrom(0).contains(" - Listage -"));

    // The box is unchecked before the master side closes, so the departure finds cbCom unchecked:
    // only the debug line, and no alert.
    w.links.cbCom.setChecked(false);
    ::close(master);
    ASSERT_GE(waitForDebug("déconnexion unitmask:" + mask), 0);
    EXPECT_FALSE(w.links.cbCom.checked());
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Alert), 0);
}

TEST_F(Events, UsbReaderUnpluggedAndPluggedAgain)
{
    // The bridge name carries this process's id, so runs side by side do not share a simulated USB
    // bridge.
    const QString bridge = QStringLiteral("links-events-usb-%1").arg(QCoreApplication::applicationPid());
    startReaders("127.0.66.3", [&](sim::FleetOptions &o) {
        o.host.usb = true;
        o.host.ip = false;
        o.usbName = bridge;
    });
    // settings.hidBridge points the application at the fleet's simulated USB reader.
    settings.hidBridge = bridge;
    TfPrincipale &w = start();
    const int clicked = mainCount();
    w.links.cbUSB.click();
    // The click writes two empty lines, then "Initialisation de l'usb".
    EXPECT_EQ(mainFrom(clicked), QStringList({"", "", "Initialisation de l'usb"}));
    ASSERT_GE(waitForMain("->Lecteur Orvel détecté : Reader V5.74 Mifare"), 0);
    EXPECT_TRUE(w.links.UsbReaderAttached());
    EXPECT_EQ(w.links.usbDevices.items(), QStringList({"Reader V5.74 Mifare VidC016 Pid0100"}));

    int from = debugCount();
    int mainFromLine = mainCount();
    // Fleet commands answer "ok" when the simulated reader accepted them.
    ASSERT_EQ(fleet->execute("usb 1 unplug"), "ok");
    ASSERT_GE(waitForMain("->pas de lecteur Orvel détecté", mainFromLine), 0);
    EXPECT_EQ(mainFrom(mainFromLine).first(), "->débranchement usb détecté");
    EXPECT_FALSE(w.links.UsbReaderAttached());
    EXPECT_TRUE(w.links.usbDevices.items().isEmpty());
    // The removal is logged in the debug log with a tick count.
    EXPECT_FALSE(
        debugFrom(from).filter(QRegularExpression("^--JvHidDeviceController1Removal  tick:\\d+$")).isEmpty());

    from = debugCount();
    mainFromLine = mainCount();
    ASSERT_EQ(fleet->execute("usb 1 plug"), "ok");
    ASSERT_GE(waitForMain("->Lecteur Orvel détecté : Reader V5.74 Mifare", mainFromLine), 0);
    EXPECT_EQ(mainFrom(mainFromLine).first(), "->branchement usb détecté");
    // Several change events, one scan 250 ms after the last one.
    EXPECT_GE(debugFrom(from).filter(QRegularExpression("^--JvHid")).size(), 2);
    // Several HID change events arrive, but a single HidChange scan runs, 250 ms after the last
    // event.
    EXPECT_EQ(debugFrom(from).filter(QRegularExpression("^>>>HidChange  tick:")).size(), 1);
    // After the scan, the readers' scan timer is at 1500 ms.
    EXPECT_EQ(w.readers.timerScan.interval(), 1500);
    EXPECT_TRUE(w.links.UsbReaderAttached());

    // "RefreshUSB" scans again.
    from = debugCount();
    // bRefreshUSB logs "-Refreshing USB..." first, then the detection of reader #0.
    w.links.bRefreshUSB.click();
    EXPECT_EQ(debugFrom(from).first(), "-Refreshing USB...");
    ASSERT_GE(waitForDebug("-Lecteur Orvel détecté #0", from), 0);

    // Unchecking the box frees the reader.
    w.links.cbUSB.click();
    // Unchecking the USB box logs the deactivation as the last main line and closes the device.
    EXPECT_EQ(mainFrom(0).last(), "Désactivation de l'usb");
    EXPECT_FALSE(w.dm.Usb().isOpen());
}

TEST_F(Events, ReaderThatCutsTheConnection)
{
    // Default fleet options give an IP reader at this address.
    startReaders("127.0.66.4");
    TfPrincipale &w = start();
    ASSERT_TRUE(w.links.ConnectSocket("127.0.66.4"));
    w.links.send.linkKind = LINK_IP;
    // Synchronisation is switched off, so SendCommand sends the frame straight on the socket.
    w.links.cbSynchro.setChecked(false);
    EXPECT_TRUE(w.links.ipLed.active());
    EXPECT_EQ(w.links.ipLed.hint(), "Socket on 127.0.66.4 connected");
    ASSERT_EQ(fleet->execute("fault 1 cut"), "ok");
    // A 300 ms time-out makes the lost answer quick to report.
    w.dm.TimerTimeOut.setInterval(300);
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    EXPECT_EQ(mainFrom(0).last(), "->IP : pas de réponse");
    EXPECT_TRUE(debugFrom(0).contains("Socket closed"));
    EXPECT_FALSE(w.links.ipLed.active());
    EXPECT_EQ(w.links.ipLed.hint(), "Socket on 127.0.66.4 closed");
    // After the cut, the receive buffer holds no more than kLongestRawFrame bytes.
    EXPECT_LE(w.dm.receivePath.buffer().size(), ReceivePath::kLongestRawFrame);

    // The next command connects again by itself.
    w.links.eAddrIpLect.setText("127.0.66.4");
    w.dm.TimerTimeOut.setInterval(1000);
    ASSERT_TRUE(waitUntil([&] { return fleet->reader(1)->ipOnline(); }));
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    EXPECT_TRUE(w.links.lastAnswer().ok) << debugFrom(0).join('\n').toStdString();
}

TEST_F(Events, IpConnectionDialogConnectsSynchronisesAndListsTheReader)
{
    startReaders("127.0.66.5");
    TfPrincipale &w = start();
    dialogs.answer(QStringLiteral("127.0.66.5"));
    w.links.ipLed.click();
    const ui::DialogCall *asked = dialogs.last(ui::DialogCall::Type::InputQuery);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->title, "Connexion");
    EXPECT_EQ(asked->text, "Ip lecteur:");
    EXPECT_EQ(asked->defaultText, "192.168.111.111");
    EXPECT_EQ(w.links.send.linkKind, LINK_IP);
    EXPECT_TRUE(w.links.lastAnswer().ok) << debugFrom(0).join('\n').toStdString();
    EXPECT_TRUE(debugFrom(0).contains("-Synchro OK"));
    EXPECT_EQ(w.readers.rgReader.items(), QStringList({"IP - lecteur 1 (127.0.66.5)"}));
    // The accepted address is copied into both the links field and the network setup's fixed-IP
    // field.
    EXPECT_EQ(w.links.eAddrIpLect.text(), "127.0.66.5");
    EXPECT_EQ(w.netsetup.eIPfixe.text(), "127.0.66.5");

    // Cancel: the socket is closed and nothing else happens.
    dialogs.answerCancel();
    w.links.lLectIP.click();
    EXPECT_FALSE(w.dm.WSocket1.isOpen());
    EXPECT_EQ(w.readers.rgReader.count(), 1);
}

TEST_F(Events, ConnectionDialogsAddNoEntryWhenTheirOwnCommandsFail)
{
    // A command that succeeded before the dialog does not count for it.
    startReaders("127.0.66.8");
    TfPrincipale &w = start();
    ASSERT_TRUE(w.links.ConnectSocket("127.0.66.8"));
    w.links.setLinkKind(LINK_IP);
    // This successful Synchronise, made before the dialogs, must not count as the success of
    // either dialog.
    ASSERT_TRUE(w.links.Synchronise(1).ok);

    // An address where nothing listens.
    dialogs.answer(QStringLiteral("127.0.66.9"));
    w.links.ipLed.click();
    EXPECT_FALSE(w.dm.WSocket1.isOpen());
    EXPECT_EQ(w.readers.rgReader.count(), 0) << w.readers.rgReader.items().join(',').toStdString();

    // A serial port that is not there.
    dialogs.answer(QStringLiteral("250"));
    w.links.comLed.click();
    EXPECT_FALSE(w.dm.ACom1.isOpen());
    EXPECT_EQ(w.readers.rgReader.count(), 0) << w.readers.rgReader.items().join(',').toStdString();
}

TEST_F(Events, ComConnectionDialogOpensThePortTyped)
{
    startReaders("127.0.66.6", [](sim::FleetOptions &o) {
        o.host.pty = true;
        o.host.ip = false;
    });
    const int n = SerialPorts::numberFor(fleet->reader(1)->ptyPath());
    TfPrincipale &w = start();
    // Reader number 0 is taken as 1 by the dialog.
    w.links.eNumLect.setText("0");
    dialogs.answer(QString::number(n));
    w.links.comLed.click();
    EXPECT_EQ(w.links.ReaderNumber(), 1) << "reader number 0 becomes 1";
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::InputQuery)->text, "com lecteur:");
    // For a serial link, the link kind is the port's number itself.
    EXPECT_EQ(w.links.send.linkKind, n);
    EXPECT_TRUE(w.dm.ACom1.isOpen());
    EXPECT_TRUE(w.links.lastAnswer().ok) << debugFrom(0).join('\n').toStdString();
    EXPECT_EQ(w.readers.rgReader.items(), QStringList({QStringLiteral("com %1 - lecteur 1").arg(n)}));

    // Text that is not a number keeps the port and still opens it.
    dialogs.answer(QStringLiteral("abc"));
    w.links.lLectCOM.click();
    EXPECT_EQ(w.dm.ACom1.comNumber(), n);
    EXPECT_TRUE(w.dm.ACom1.isOpen());
}

TEST_F(Events, PingOfTheLoopbackAndOfARefusedAddress)
{
    TfPrincipale &w = start();
    // Without an ICMP socket, Ping fails with " err ping"; both outcomes are accepted.
    if (w.links.Ping("127.0.0.1")) {
        EXPECT_EQ(debugFrom(0).last(), "-(127.0.0.1)-test ping ok");
    } else {
        EXPECT_EQ(debugFrom(0).last(), " err ping") << "no ICMP socket on this machine";
    }
    const int from = debugCount();
    // This address is refused before anything is sent: the single debug line is the refusal, and
    // no alert is raised.
    EXPECT_FALSE(w.links.Ping("192.168.111.111"));
    EXPECT_EQ(debugFrom(from), QStringList({"cible réseau refusée : 192.168.111.111"}));
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Alert), 0);
}

TEST_F(Events, PingSupervisionRunsOnlyWhileConnectedWithPingsChecked)
{
    startReaders("127.0.66.7");
    TfPrincipale &w = start();
    w.links.cbPing.setChecked(true);
    ASSERT_TRUE(w.links.ConnectSocket("127.0.66.7"));
    // TimerPing runs only while the socket is connected and cbPing is checked; closing the socket
    // stops it, and a connection with cbPing unchecked does not start it.
    EXPECT_TRUE(w.dm.TimerPing.enabled());
    w.dm.WSocket1.close();
    EXPECT_FALSE(w.dm.TimerPing.enabled());
    w.links.cbPing.setChecked(false);
    ASSERT_TRUE(w.links.ConnectSocket("127.0.66.7"));
    EXPECT_FALSE(w.dm.TimerPing.enabled());
}

TEST_F(Events, PingAlertAndLastLineWhenTheReaderCableIsPulled)
{
    // HostFleet needs host facilities; without them the test is skipped with the reason given.
    if (const QString why = HostFleet::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    HostFleet host;
    HostFleet::Options reader;
    reader.firstAddress = QStringLiteral("192.168.77.61");
    QString error;
    ASSERT_TRUE(host.start(reader, &error)) << error.toStdString();
    TfPrincipale &w = start();
    // A ping sent before supervision starts checks that ICMP works here at all.
    if (!w.links.Ping("192.168.77.61"))
        GTEST_SKIP() << "no ICMP socket on this machine";
    w.links.cbPing.setChecked(true);
    ASSERT_TRUE(w.links.ConnectSocket("192.168.77.61"));
    ASSERT_TRUE(w.dm.TimerPing.enabled());

    const int from = debugCount();
    ASSERT_TRUE(host.pullCable("192.168.77.61"));
    // Waits up to 8000 ms from the first main line for the lost-reader line.
    ASSERT_GE(waitForMain("* plus de réponse du lecteur ip *", 0, 8000), 0)
        << debugFrom(from).join('\n').toStdString();
    // Once the reader is reported lost, ping supervision stops, and a two-second "Ping" alert
    // names the address.
    EXPECT_FALSE(w.dm.TimerPing.enabled());
    EXPECT_TRUE(debugFrom(from).contains("-(192.168.77.61)-erreur, ping=0"));
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.header, "Ping");
    EXPECT_EQ(alert->alert.text, "pas de réponse de 192.168.77.61");
    EXPECT_EQ(alert->alert.durationMs, 2000);
}

} // namespace
