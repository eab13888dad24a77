// What the discovery offers the network setup about the modules of the IP readers: the MAC
// address the UDP configuration goes to, the broadcast address of the MAC datagrams, and
// the reader table following a module that changed its address.
#include "protocol/Conversions.h"
#include "readers/NetworkInterfaces.h"
#include "readers/ReadersPanel.h"
#include "ui/Dialogs.h"

namespace readers {

namespace {

// An unusable MAC address: light red.
constexpr ui::Color kUnusableMac = ui::Color::rgb(0xFF, 0xAA, 0xAA);

} // namespace

void ReadersPanel::showTargetMac(const QString &mac, bool usable)
{
    eMac.setText(mac);
    eMac.setColor(usable ? ui::colors::Default : kUnusableMac);
}

QString ReadersPanel::ModuleBroadcastAddress()
{
    QString b = BroadcastAddress(QString(), QString(), networkSystem);
    if (b.isEmpty()) {
        LogDebug(QStringLiteral("* err calcul adresse de broadcast"));
        return {};
    }
    // Never wider than this computer's own /24 network.
    if (IpOctet(b, 2) == 255 || IpOctet(b, 3) == 255)
        b = Narrow24(HostAddress(QString(), networkSystem));
    if (cbBroadcast.checked()) {
        const auto typed = dialogs().inputQuery(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), b);
        if (!typed)
            return {};
        b = *typed;
    }
    return b;
}

QString ReadersPanel::LocalAddress() const
{
    return HostAddress(QString(), networkSystem);
}

void ReadersPanel::ReaderAddressChanged(const QString &oldAddress, const QString &newAddress)
{
    const int index = SelectedReaderIndex();
    if (index < 0 || oldAddress.isEmpty())
        return;
    QString label = rgReader.item(index);
    const qsizetype at = label.indexOf(oldAddress, 0, Qt::CaseInsensitive);
    if (at >= 0)
        rgReader.setItem(index, label.replace(at, oldAddress.size(), newAddress));
    for (TLecteur &e : state.Lecteurs)
        if (e.AdresseIP == oldAddress)
            e.AdresseIP = newAddress;
}

void ReadersPanel::lbMacsClick()
{
    if (lbMacs.itemIndex() >= 0)
        eMac.setText(lbMacs.currentItem());
}

} // namespace readers
