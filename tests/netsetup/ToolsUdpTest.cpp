// The test loops that go over UDP: the echo test by MAC address and the repeated scan of
// the modules, on virtual readers of a loopback /24 network.
#include "NetSetupWindow.h"

namespace {

class ToolsUdp : public NetSetupWindow {};

TEST_F(ToolsUdp, EchoByMacAddress)
{
    readersOn(QStringLiteral("127.0.100.2"), 32138, 1);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.100.1"));
    tools::ToolsPanel &t = w.tools;
    // No link open: the echo goes over UDP, and needs a usable MAC address.
    w.readers.eMac.setText(QStringLiteral("zz"));
    t.spnEchoCnt.setValue(2);
    t.spnEchoDelay.setValue(0);
    t.btstEchoClick();
    EXPECT_TRUE(t.cbEchoUDP.checked());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("adresse MAC non définie"));

    w.readers.eMac.setText(QStringLiteral("02-52-53-00-00-01"));
    t.spnEchoLen.setValue(20);
    const tools::LoopResult r = t.btstEchoClick();
    EXPECT_EQ(r.passed, 2) << dump().toStdString();
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(t.lEchoOk.caption(), QStringLiteral("2"));
    EXPECT_EQ(debugStarting(QStringLiteral("udp>:02:52:53:00:00:01:FD:01:AC:00:00:14:")).size(), 2);
}

TEST_F(ToolsUdp, RepeatedScanCountsIncompleteScans)
{
    // No network interface to search from on the loopback: every scan finds nothing.
    TfPrincipale &w = start();
    tools::ToolsPanel &t = w.tools;
    t.spnUDP.setValue(3);
    t.expectedReaders.setValue(1);
    // "Arret si erreur": the first incomplete scan ends the loop.
    tools::LoopResult r = t.btstUDPClick();
    EXPECT_TRUE(r.stoppedOnError);
    EXPECT_EQ(t.incompleteScans.caption(), QStringLiteral("1"));
    EXPECT_EQ(t.completeScans.caption(), QStringLiteral("0"));
    EXPECT_EQ(t.spnUDP.value(), 2);
    EXPECT_TRUE(t.pUDP.enabled());

    t.cbStopFailEcho.setChecked(false);
    r = t.btstUDPClick();
    EXPECT_EQ(r.errors, 2);
    EXPECT_EQ(t.incompleteScans.caption(), QStringLiteral("2"));
    EXPECT_EQ(t.spnUDP.value(), 0);
}

} // namespace
