// The IP configuration by MAC address against readers on test hosts of the rdhosts
// namespace (real broadcasts on a veth pair): a fixed address with the reboot and the ping
// that follow, DHCP, and the replies a module must never take for its reader's answer.
// Skipped without the test-host namespace.
#include "NetSetupWindow.h"
#include "support/HostFleet.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "netsetup/TfrmWizard.h"
#include "support/Wait.h"

namespace {

using netsetup::TfrmWizard;
using testsupport::waitUntil;

// Starts a fleet of test hosts and drives the main window against them; reason is set when the
// test-host namespace is missing, and each test skips on it.
class IpConfigNet : public NetSetupWindow {
protected:
    // EXPECT rather than ASSERT, so the fleet's error text is printed while false goes back to the
    // caller's own ASSERT; the port is also stored as modulePort.
    bool hosts(const QString &address, quint16 port)
    {
        HostFleet::Options o;
        o.firstAddress = address;
        o.udpPort = port;
        QString error;
        const bool ok = fleet_.start(o, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        modulePort = port;
        return ok;
    }
    TfPrincipale &startOnHosts()
    {
        TfPrincipale &w = start();
        standOn(QStringLiteral("192.168.77.1"));
        w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
        w.netsetup.state.pingAfterRebootMs = 1500;
        w.netsetup.state.pingAgainMs = 1500;
        return w;
    }
    QJsonObject readerState()
    {
        // A control reply that is not JSON gives an empty object, whose fields then read as false
        // or empty.
        return QJsonDocument::fromJson(fleet_.control(QStringLiteral("state 1")).toUtf8()).object();
    }
    // The wizard's answers: a fixed address, or DHCP when `address` is empty.
    void wizard(const QString &address)
    {
        // address is captured by copy because the callback runs later, when the wizard opens; the
        // DHCP path picks option 1 of the mode group, and the fixed path fills the address on its
        // own page.
        form->netsetup.ShowWizard = [address](TfrmWizard &w) {
            w.nextButton.click();
            if (address.isEmpty()) {
                w.rgWMode.click(1);
            } else {
                w.nextButton.click();
                w.eWIPfixe.setText(address);
                w.nextButton.click();
                w.nextButton.click();
            }
            w.nextButton.click();
            w.finishButton.click();
            return w.accepted();
        };
    }
    QString reason = HostFleet::unavailableReason();
    HostFleet fleet_;
};

TEST_F(IpConfigNet, FixedAddressThenRebootAndPing)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    // Each test uses its own addresses and UDP port.
    ASSERT_TRUE(hosts(QStringLiteral("192.168.77.131"), 32151));
    // The extra address answers a ping on the target, which makes step 4 ask for confirmation.
    ASSERT_TRUE(fleet_.addAddress(QStringLiteral("192.168.77.132")));
    TfPrincipale &w = startOnHosts();
    netsetup::NetSetupPanel &n = w.netsetup;

    n.bStep2.click(); // "2. Init Com°"
    EXPECT_TRUE(debugHas(QStringLiteral("-Listage OK, synchro..."))) << dump().toStdString();
    wizard(QStringLiteral("192.168.77.132"));
    n.bWizard.click();
    EXPECT_EQ(n.frameText.text(),
              QStringLiteral(":A9:03:00:20:00:02:52:53:00:00:01:C0:A8:4D:84:FF:FF:FF:00:00:00:00:00:00"));
    // Cleared so that last() finds the dialog raised during step 4.
    dialogs.clearCalls();
    const engine::Answer a = n.bStep4Click();
    EXPECT_TRUE(a.ok) << dump().toStdString();

    // Another device answers on that address already (the test host does): the technician
    // was asked, and went on.
    const ui::DialogCall *asked = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, QStringLiteral("réponse ping, etes vous sur de vouloir continuer ?"));
    // The reboot went by MAC address too, then the ping of the new address.
    EXPECT_EQ(debugStarting(QStringLiteral("udp>:02:52:53:00:00:01:FD:01:01:00:00:00:")).size(), 1)
        << dump().toStdString();
    const QStringList shown = alerts();
    EXPECT_TRUE(shown.contains(QStringLiteral("UDP / configuration IP ok, reboot en cours...")))
        << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("PING / - OK -"))) << shown.join(u'\n').toStdString();

    // The reader restarts asynchronously; its state is checked only once it is back online.
    ASSERT_TRUE(waitUntil([&] { return readerState()[QStringLiteral("ipOnline")].toBool(); }, 5000));
    const QJsonObject s = readerState();
    EXPECT_EQ(s[QStringLiteral("address")].toString(), QStringLiteral("192.168.77.132"));
    EXPECT_FALSE(s[QStringLiteral("dhcp")].toBool());
}

TEST_F(IpConfigNet, Dhcp)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(hosts(QStringLiteral("192.168.77.133"), 32153));
    TfPrincipale &w = startOnHosts();
    netsetup::NetSetupPanel &n = w.netsetup;
    wizard(QString());
    ASSERT_TRUE(n.bWizardClick());
    // Choosing DHCP leaves the fixed-address box unchecked.
    EXPECT_FALSE(n.cbIpFix.checked());
    EXPECT_TRUE(n.frameText.text().startsWith(QStringLiteral(":A9:03:00:20:01:02:52:53:00:00:01")));
    EXPECT_TRUE(n.bStep4Click().ok) << dump().toStdString();
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP / configuration IP ok, reboot en cours...")));
    // No ping follows a DHCP setup.
    EXPECT_FALSE(alerts().contains(QStringLiteral("PING / - OK -")));
    ASSERT_TRUE(waitUntil([&] { return readerState()[QStringLiteral("ipOnline")].toBool(); }, 5000));
    const QJsonObject s = readerState();
    EXPECT_TRUE(s[QStringLiteral("dhcp")].toBool());
    // The reader keeps the test host's first address.
    EXPECT_EQ(s[QStringLiteral("address")].toString(), QStringLiteral("192.168.77.133"));
}

TEST_F(IpConfigNet, ReplyUnderAnotherMacIsIgnored)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(hosts(QStringLiteral("192.168.77.135"), 32155));
    TfPrincipale &w = startOnHosts();
    w.netsetup.cbLogUdpAll.setChecked(true);
    // This control command makes host 1 answer under another MAC.
    ASSERT_EQ(fleet_.control(QStringLiteral("udp 1 foreign")), QStringLiteral("ok"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    const engine::Answer a = w.netsetup.bSendUDPClick();
    EXPECT_FALSE(a.received);
    // With cbLogUdpAll on, the foreign reply is logged once with a leading "?" and never as an
    // ordinary reply.
    EXPECT_TRUE(debugStarting(QStringLiteral("<udp de ")).isEmpty()) << dump().toStdString();
    EXPECT_EQ(
        debugStarting(QStringLiteral("?<udp de 192.168.77.135 = :00:00:00:F9:02:52:53:00:00:FE:FD:01:37:"))
            .size(),
        1)
        << dump().toStdString();
    // Nothing reaches the receive queue, so the send ends in the error alert.
    EXPECT_EQ(dm->receivePath.queuedCount(), 0);
    EXPECT_EQ(alerts().last(), QStringLiteral("UDP / erreur ($00)"));
    // The reader did beep: only its answer was not taken.
    EXPECT_EQ(readerState()[QStringLiteral("beeps")].toInt(), 2);
}

TEST_F(IpConfigNet, FourByteReplyIsIgnored)
{
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(hosts(QStringLiteral("192.168.77.137"), 32157));
    TfPrincipale &w = startOnHosts();
    w.netsetup.cbLogUdpAll.setChecked(true);
    // Host 1 now adds a four-byte reply.
    ASSERT_EQ(fleet_.control(QStringLiteral("udp 1 short")), QStringLiteral("ok"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    EXPECT_TRUE(w.netsetup.bSendUDPClick().ok) << dump().toStdString();
    // The short reply is not even logged as foreign, and the send still ends in the OK alert.
    EXPECT_TRUE(debugStarting(QStringLiteral("?<udp")).isEmpty());
    EXPECT_EQ(alerts().last(), QStringLiteral("UDP / OK  (37->90)"));
}

} // namespace
