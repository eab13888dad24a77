// The field rules of the "UDP client" tab: the MAC address, the address, mask and gateway
// of the IP configuration frame with their colon-hex forms, and the presets of the manual
// command menu.
#include "netsetup/MacDatagram.h"
#include "netsetup/NetSetupPanel.h"
#include "protocol/Conversions.h"

namespace netsetup {

namespace {

constexpr ui::Color kOtherNetwork = ui::Color::rgb(0xFF, 0xAA, 0xAA);

} // namespace

void NetSetupPanel::eMacChange(const QString &text)
{
    const QString mac = MacDatagram::NormaliseMacText(text);
    const bool usable = MacDatagram::MacTextUsable(mac);
    modules().showTargetMac(mac, usable);
    if (mac != text)
        return; // the normalised text comes back here
    RebuildIpConfigData();
    emit events().targetMacChecked(mac, usable);
}

void NetSetupPanel::eIPfixeChange()
{
    // Light red when the address is not on this computer's network.
    const QString own = modules().LocalAddress();
    eIPfixe.setColor(IpOctet(eIPfixe.text(), 3) != IpOctet(own, 3) ? kOtherNetwork : ui::colors::Default);
    ipHex.setText(IpToColonHex(eIPfixe.text()));
    RebuildIpConfigData();
}

void NetSetupPanel::eMaskChange()
{
    maskHex.setText(IpToColonHex(eMask.text()));
    RebuildIpConfigData();
}

void NetSetupPanel::eGatewayChange()
{
    gatewayHex.setText(IpToColonHex(eGateway.text()));
    RebuildIpConfigData();
}

void NetSetupPanel::cbIpFixClick()
{
    RebuildIpConfigData();
}

void NetSetupPanel::RebuildIpConfigData()
{
    FillCommandFields(QStringLiteral(":A9:03:00:20"));
    eData2.setText(MacDatagram::IpConfigData(cbIpFix.checked(), modules().targetMac(), ipHex.text(),
                                             maskHex.text(), gatewayHex.text()));
}

void NetSetupPanel::TabSheet8Show()
{
    if (port().linksChecked().ip && modules().macsFound() == 0)
        modules().ScanMacs();
}

void NetSetupPanel::Synchro2Click()
{
    FillCommandFields(QStringLiteral(":E0:00:00:00"));
}

void NetSetupPanel::Reboot2Click()
{
    FillCommandFields(QStringLiteral(":01:00:00:00"));
}

} // namespace netsetup
