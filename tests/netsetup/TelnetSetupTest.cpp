// The Telnet setup of the module of an older IP reader, against virtual readers on the
// loopback: the prompts answered from the settings, the reboot wait that ends on the new
// address, the baud-rate shortcut (F8), automatic addressing, and the failures.
#include "NetSetupWindow.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "engine/LinkKind.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Fixture for the Telnet setup of one IP reader. startOn must run before any click so that the end
// of the setup and the table at the reboot wait are both recorded.
class TelnetSetup : public NetSetupWindow {
protected:
    // The reader at `address`, selected in the table and in the address box.
    TfPrincipale &startOn(const QString &address)
    {
        // start() builds the window empty, so the entry added next is row 0, which setItemIndex
        // then selects.
        TfPrincipale &w = start();
        // Reader number 1 on an IP link: the row caption the tests expect is "IP - lecteur 1
        // (address)".
        w.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), address);
        w.readers.rgReader.setItemIndex(0);
        w.links.showReaderAddress(address);
        // 50 ms ticks keep the reboot wait short enough to end well inside waitFinished's 20 s.
        w.netsetup.TimerXport.setInterval(50);
        // reached tells whether the module was found again after its reboot; finished is the flag
        // waitFinished polls.
        QObject::connect(&w.netsetup, &netsetup::NetSetupPanel::xportFinished, &w, [this](bool reached) {
            finished = true;
            this->reached = reached;
        });
        // What the setup did to the table, before the Listage that ends the wait lists again.
        QObject::connect(&w.netsetup.TimerXport, &ui::Timer::enabledChanged, &w, [this, &w](bool on) {
            // Only the switch to enabled counts. If the timer is enabled again, the snapshot is
            // overwritten with the later table.
            if (on)
                tableAtReboot = {w.readers.rgReader.items().value(0),
                                 w.readers.state.Lecteurs.value(0).AdresseIP};
        });
        return w;
    }
    // These lines follow each other in the debug log.
    bool debugSequence(const QStringList &lines) const
    {
        // The whole debug memo, one entry per line.
        const QStringList all = form->shell.MemoDebug.lines();
        // Only the first occurrence of the first line is tried, so a matching run that starts at a
        // later copy of that line is not found.
        const qsizetype at = all.indexOf(lines.first());
        // mid stops at the end of the list, so a run cut short compares unequal instead of
        // overrunning.
        return at >= 0 && all.mid(at, lines.size()) == lines;
    }
    // True once xportFinished has fired, false if it has not fired within ms while the event loop
    // keeps running.
    bool waitFinished(int ms = 20000)
    {
        return waitUntil([this] { return finished; }, ms);
    }
    // Never reset, so each test runs a single setup.
    bool finished = false;
    bool reached = false;
    // Stays empty until the reboot timer first turns on, so comparing it also proves that the
    // reboot wait started.
    QStringList tableAtReboot;
};

// Fixed address with class index 1: the whole Telnet dialogue, the reboot wait, and the tool
// following the module to its new address.
TEST_F(TelnetSetup, FixedAddressClassB)
{
    // Each test uses its own 127.0.x subnet, so the virtual readers of different tests never share
    // an address.
    sim::Fleet &f = startReaders(QStringLiteral("127.0.140.2"));
    TfPrincipale &w = startOn(QStringLiteral("127.0.140.2"));
    netsetup::NetSetupPanel &n = w.netsetup;
    // Typing an address selects "Fixe" (rgIP index 1) and ticks cbNetWrk, which is what enables
    // bWTelnet.
    n.eAddrIPNew.setText(QStringLiteral("127.0.140.9"));
    // Class index 1 means 16 host bits, the number answered at the netmask prompt.
    n.cClass.setItemIndex(1);
    EXPECT_EQ(n.rgIP.itemIndex(), 1);
    EXPECT_TRUE(n.cbNetWrk.checked());
    EXPECT_TRUE(n.bWTelnet.enabled());

    // The click returns before the dialogue ends; the event loop run by waitFinished carries the
    // rest.
    n.bWTelnet.click();
    ASSERT_TRUE(waitFinished()) << dump().toStdString();
    EXPECT_TRUE(reached) << dump().toStdString();

    // Each carriage return of an answer starts a new line of the log.
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Press Enter for Setup Mode\" -> \"")));
    // Menu choice 0 opens the settings where the address and the netmask are asked.
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Change Setup:\" -> \"0")));
    // The address is typed as four octets, each ended by a carriage return, so 127, 0, 140 and 9
    // land on consecutive log lines.
    EXPECT_TRUE(debugSequence({"<\"IP Address :\" -> \"127", "0", "140", "9"})) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Netmask: Number of Bits for Host Part (0=default)\" -> \"16")));
    // Choice 9 saves and leaves, which makes the module reboot.
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Change Setup:\" -> \"9")));
    EXPECT_TRUE(debugHas(QStringLiteral("2*Connected.")));
    EXPECT_TRUE(debugHas(QStringLiteral("4*Disconnected.")));
    EXPECT_TRUE(debugHas(QStringLiteral("-ARX attente reboot xport...")));
    EXPECT_TRUE(debugHas(QStringLiteral(">>RebootXportWaiting")));
    EXPECT_TRUE(debugHas(QStringLiteral("-ARX connecté, listage...")));
    EXPECT_TRUE(debugHas(QStringLiteral("-Configuration xport terminée.")));
    for (const char *line : {"Configuration telnet...", "Telnet terminé, attente reboot xport...",
                             "Configuration xport terminée."})
        EXPECT_TRUE(mainHas(QString::fromUtf8(line))) << line;
    // The first three alerts arrive in this order: reboot wait, Listage, end.
    EXPECT_EQ(alerts().mid(0, 3),
              (QStringList{"Configuration xport /  Attente reboot xport . . .",
                           "Configuration xport / Listage . . .", "Configuration xport / Terminé ."}));

    // The module restarted on its new address with 16 host bits.
    EXPECT_EQ(f.reader(1)->address().toString(), QStringLiteral("127.0.140.9"));
    EXPECT_EQ(f.reader(1)->core().module().mask, 0xFFFF0000u);
    // The tool followed it.
    EXPECT_EQ(tableAtReboot, (QStringList{"IP - lecteur 1 (127.0.140.9)", "127.0.140.9"}));
    EXPECT_EQ(w.links.eAddrIpLect.text(), QStringLiteral("127.0.140.9"));
    EXPECT_EQ(n.eIPfixe.text(), QStringLiteral("127.0.140.9"));
    EXPECT_EQ(n.eAddrIPNew.text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(n.gbLectIP.caption(), QStringLiteral("Lecteur IP [terminé.]"));
    EXPECT_FALSE(n.cbNetWrk.checked());
    EXPECT_EQ(n.cbNetWrk.fontColor(), ui::colors::Green);
    EXPECT_TRUE(n.bWTelnet.enabled());
    EXPECT_FALSE(n.eTelNet.visible());
}

// F8 only changes the serial speed: menu 1, baud 57600, then save. Menu 0 is never chosen, so the
// address is kept.
TEST_F(TelnetSetup, BaudRateShortcutF8)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.141.2"));
    // The reader starts at 9600 so that the switch to 57600 shows in its state.
    sim::ModuleConfig slow = f.reader(1)->core().module();
    slow.channel.baud = 9600;
    f.reader(1)->core().applyModuleSettings(slow);
    TfPrincipale &w = startOn(QStringLiteral("127.0.141.2"));
    netsetup::NetSetupPanel &n = w.netsetup;
    // Shown by the test; a completed shortcut hides it again.
    n.bProgXport.setVisible(true);

    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F8));
    // The setup may already have finished inside the key handler, which is why either condition is
    // accepted.
    EXPECT_TRUE(n.cbSerial.checked() || finished);
    ASSERT_TRUE(waitFinished()) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Change Setup:\" -> \"1"))) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Baudrate (\" -> \"57600")));
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Change Setup:\" -> \"9")));
    // No "0" at the menu: the server settings, address included, are untouched.
    EXPECT_FALSE(debugHas(QStringLiteral("<\"Change Setup:\" -> \"0")));
    EXPECT_EQ(f.reader(1)->state()["baud"].toInt(), 57600);
    EXPECT_EQ(f.reader(1)->address().toString(), QStringLiteral("127.0.141.2"));
    EXPECT_FALSE(n.bProgXport.visible());
    EXPECT_TRUE(n.bProgXport.enabled());
    EXPECT_EQ(n.cbSerial.fontColor(), ui::colors::Green);
    // With no address change the row keeps its caption and address.
    EXPECT_EQ(tableAtReboot, (QStringList{"IP - lecteur 1 (127.0.141.2)", "127.0.141.2"}));
}

TEST_F(TelnetSetup, AutomaticAddressKeepsTheTable)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.142.2"));
    TfPrincipale &w = startOn(QStringLiteral("127.0.142.2"));
    netsetup::NetSetupPanel &n = w.netsetup;
    n.rgIP.click(1);
    n.rgIP.click(0); // "Auto"
    EXPECT_EQ(n.eAddrIPNew.text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(n.rgIP.itemIndex(), 0);
    EXPECT_TRUE(n.cbNetWrk.checked());

    n.bWTelnet.click();
    ASSERT_TRUE(waitFinished()) << dump().toStdString();
    EXPECT_TRUE(debugSequence({"<\"IP Address :\" -> \"0", "0", "0", "0"})) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("<\"Netmask: Number of Bits for Host Part (0=default)\" -> \"0")));
    EXPECT_TRUE(f.reader(1)->state()["dhcp"].toBool());
    // The virtual module keeps its loopback address under DHCP, so the tool finds it again where
    // it was.
    EXPECT_EQ(f.reader(1)->address().toString(), QStringLiteral("127.0.142.2"));
    EXPECT_EQ(tableAtReboot, (QStringList{"IP - lecteur 1 (127.0.142.2)", "127.0.142.2"}));
    EXPECT_EQ(w.links.eAddrIpLect.text(), QStringLiteral("127.0.142.2"));
    EXPECT_TRUE(reached);
}

TEST_F(TelnetSetup, RefusedConnection)
{
    TfPrincipale &w = startOn(QStringLiteral("127.0.143.77"));
    netsetup::NetSetupPanel &n = w.netsetup;
    // No new address is typed; ticking cbSerial alone is enough to enable bWTelnet.
    n.cbSerial.click();
    EXPECT_TRUE(n.bWTelnet.enabled());
    // bWTelnetClick returns false on failure, after showing an error message box.
    EXPECT_FALSE(n.bWTelnetClick());
    const ui::DialogCall *box = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message.kind, ui::MessageKind::Error);
    EXPECT_FALSE(box->text.isEmpty());
    EXPECT_EQ(n.gbLectIP.caption(), QStringLiteral("Lecteur IP - configuration"));
    // Usable again once one of the two boxes is clicked.
    EXPECT_FALSE(n.bWTelnet.enabled());
    // Two clicks untick cbSerial and then tick it again; the second click leaves it ticked and the
    // button enabled.
    n.cbSerial.click();
    n.cbSerial.click();
    EXPECT_TRUE(n.bWTelnet.enabled());
}

// The module needs 4000 ms to come back, while the tool waits only 700 ms and retries every 100
// ms, so the wait always runs out.
TEST_F(TelnetSetup, ModuleNotBackInTime)
{
    startReaders(QStringLiteral("127.0.144.2"), [](sim::FleetOptions &o) { o.host.moduleRebootMs = 4000; });
    TfPrincipale &w = startOn(QStringLiteral("127.0.144.2"));
    netsetup::NetSetupPanel &n = w.netsetup;
    n.state.rebootWindowMs = 700;
    n.state.rebootRetryMs = 100;
    n.cbSerial.setChecked(true);
    n.bWTelnet.click();
    ASSERT_TRUE(waitFinished()) << dump().toStdString();
    EXPECT_FALSE(reached);
    EXPECT_FALSE(debugStarting(QStringLiteral("-ARX pas de réponse, attente...")).isEmpty())
        << dump().toStdString();
    // The Listage runs anyway and the setup ends.
    EXPECT_TRUE(mainHas(QStringLiteral("Configuration xport terminée.")));
    EXPECT_TRUE(n.bWTelnet.enabled());
}

// The module only greets and then aborts at the first carriage return, so the dialogue never gets
// as far as the baud rate.
TEST_F(TelnetSetup, DroppedDialogueIsNotASuccess)
{
    // The reader answers on its data port, but its module hangs up after the first prompt.
    startReaders(QStringLiteral("127.0.160.2"));
    // This server is the module's setup port, on the reader's address, with a port chosen by the
    // system.
    QTcpServer module;
    ASSERT_TRUE(module.listen(QHostAddress(QStringLiteral("127.0.160.2")), 0));
    QObject::connect(&module, &QTcpServer::newConnection, &module, [&module] {
        QTcpSocket *s = module.nextPendingConnection();
        s->write("\r\nPress Enter for Setup Mode ");
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            // Any chunk holding '\r' (the Enter typed after the greeting) ends the session at
            // once.
            if (s->readAll().contains('\r'))
                s->abort();
        });
    });
    TfPrincipale &w = startOn(QStringLiteral("127.0.160.2"));
    netsetup::NetSetupPanel &n = w.netsetup;
    // The setup connects to telnetPort, here the server's port.
    n.state.telnetPort = module.serverPort();
    n.cbSerial.setChecked(true);
    n.bWTelnet.click();
    ASSERT_TRUE(waitFinished()) << dump().toStdString();
    EXPECT_FALSE(reached);
    // xportResult holds the outcome: ok and saved are both false, and reason is the same line
    // shown in the main log.
    const netsetup::XportResult &r = n.state.xportResult;
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.reason,
              QStringLiteral("configuration xport : le module a coupé la session Telnet avant la fin du "
                             "dialogue (vitesse non tapée)"));
    EXPECT_TRUE(mainHas(r.reason)) << dump().toStdString();
    // No reboot wait, nothing said finished.
    EXPECT_FALSE(mainHas(QStringLiteral("Telnet terminé, attente reboot xport...")));
    EXPECT_FALSE(mainHas(QStringLiteral("Configuration xport terminée.")));
    EXPECT_EQ(n.gbLectIP.caption(), QStringLiteral("Lecteur IP - configuration"));
    EXPECT_TRUE(n.bWTelnet.enabled());
    EXPECT_TRUE(n.cbSerial.checked()); // still to do
}

// Rules of the new-address box, with no reader at all.
TEST_F(TelnetSetup, AddressFieldRules)
{
    TfPrincipale &w = start();
    netsetup::NetSetupPanel &n = w.netsetup;
    // A full dotted address selects "Fixe", ticks cbNetWrk and shows each octet in its own label.
    n.eAddrIPNew.setText(QStringLiteral("10.1.2.255"));
    EXPECT_EQ(n.rgIP.itemIndex(), 1);
    EXPECT_TRUE(n.cbNetWrk.checked());
    QStringList octets;
    for (ui::Label *l : n.lIP) {
        EXPECT_TRUE(l->visible());
        octets << l->caption();
    }
    EXPECT_EQ(octets, (QStringList{"10", "1", "2", "255"}));
    EXPECT_EQ(n.lIP[0]->fontColor(), ui::Color::rgb(0, 0, 0xFF));
    EXPECT_EQ(n.lIP[3]->fontColor(), ui::Color::rgb(0xFF, 0x80, 0x40));
    // The same octets are stored in state.xport, which the Telnet dialogue types.
    EXPECT_EQ(n.state.xport.octets, (std::array<quint8, 4>{10, 1, 2, 255}));

    // Two dots: nothing to configure, the octets hidden.
    n.eAddrIPNew.setText(QStringLiteral("10.1.2"));
    // With only three parts, cbNetWrk is unticked, the octet labels are hidden and bWTelnet is
    // disabled.
    EXPECT_FALSE(n.cbNetWrk.checked());
    for (ui::Label *l : n.lIP)
        EXPECT_FALSE(l->visible());
    EXPECT_FALSE(n.bWTelnet.enabled());
    // A first octet 0 with "Fixe": nothing to configure either.
    n.eAddrIPNew.setText(QStringLiteral("0.1.2.3"));
    // A first octet of 0 under "Fixe" unticks cbNetWrk and paints the first label red.
    EXPECT_FALSE(n.cbNetWrk.checked());
    EXPECT_EQ(n.lIP[0]->fontColor(), ui::colors::Red);

    // Each class index maps to host bits: 0 gives 24, 1 gives 16, 2 gives 8.
    const std::pair<int, int> classes[] = {{0, 24}, {1, 16}, {2, 8}};
    for (const auto &[index, bits] : classes) {
        n.cClass.select(index);
        EXPECT_EQ(n.state.xport.hostBits, bits) << index;
    }
}

} // namespace
