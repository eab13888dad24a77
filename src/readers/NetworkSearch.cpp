// The broadcast addresses of the workstation's interfaces, the UDP search of the modules of
// IP readers on each of them, and the "Scan IP" command.
#include "platform/NetworkGuard.h"
#include "protocol/Conversions.h"
#include "readers/ModuleSearch.h"
#include "readers/NetworkInterfaces.h"
#include "readers/ReadersPanel.h"
#include "ui/Dialogs.h"

namespace readers {

namespace {

// A module that answers every search with this address is not a reader's.
const QString kIgnoredMac = QStringLiteral("00-20-4A-CA-25-B0");

} // namespace

QStringList ReadersPanel::LocalBroadcastAddresses()
{
    QStringList list;
    InterfaceList interfaces;
    if (!GetInterfaceList(interfaces, networkSystem))
        return list;
    const QString name = LocalComputerName(networkSystem);
    const QString address = HostAddress(QString(), networkSystem);
    LogDebug(QStringLiteral("station : ") + name + QStringLiteral(" (") + address + u')');
    int count = 0;
    for (const TInterfaceReseau &nic : interfaces) {
        if (nic.Adresse.isEmpty() || nic.Adresse == QLatin1String("127.0.0.1"))
            continue;
        if (!NetworkGuard::allowsInterface(nic.Nom)) {
            LogDebug(QStringLiteral("interface réseau refusée : ") + nic.Nom + QStringLiteral(" (") +
                     nic.Adresse + u')');
            continue;
        }
        QString b = BroadcastAddress(nic.Adresse, QString(), networkSystem);
        if (b.isEmpty()) {
            LogDebug(QStringLiteral("* err calcul adresse de broadcast"));
            // One address that yields no broadcast ends the whole loop, so the interfaces after it
            // are neither listed nor counted.
            break;
        }
        // Never wider than the interface's own /24 network.
        if (IpOctet(b, 2) == 255 || IpOctet(b, 3) == 255)
            b = Narrow24(nic.Adresse);
        if (cbBroadcast.checked())
            b = dialogs().inputBox(QStringLiteral("Broadcast"), QStringLiteral("adresse:"), b);
        list << b;
        LogDebug(QStringLiteral("ip:") + nic.Adresse + QStringLiteral(" masque:") + nic.Masque);
        ++count;
    }
    LogMain(QStringLiteral("station : %1 (%2) <%3 interfaces réseau>").arg(name, address).arg(count));
    return list;
}

// The IP socket is closed and the link set to IP before the guard is asked, so even a refused
// broadcast leaves the port on the IP link with no address shown. Returns the number of modules
// appended to found, not counting the ignored MAC; found is not cleared first.
int ReadersPanel::BroadcastSearch(const QString &broadcast, QList<FoundModule> &found)
{
    if (port().IpSocketConnected())
        port().CloseIpSocket();
    port().showReaderAddress(QString());
    port().setLinkKind(LINK_IP);
    LogDebug(QStringLiteral("recherche lecteur - broadcast ") + broadcast);
    if (!NetworkGuard::allows(broadcast)) {
        LogDebug(NetworkGuard::refusalText(broadcast));
        return 0;
    }

    eMac.setText(QStringLiteral("MAC"));
    int added = 0;
    int dropped = 0;
    ModuleSearch::Request request;
    request.broadcast = broadcast;
    request.port = state.searchPort;
    request.waitMs = port().udpWaitMs();
    // The callback runs while Run waits, once per accepted answer. The list box, the MAC field and
    // found therefore follow arrival order, and the MAC field ends on the last module.
    const auto outcome = ModuleSearch::Run(
        request,
        [&](const ModuleSearch::Answer &a) {
            if (a.mac == kIgnoredMac)
                return;
            port().showReaderAddress(a.address);
            emit events().readerAddressShown(a.address);
            LogDebug(QStringLiteral("-scan IP: ") + a.address + QStringLiteral(" (") + a.mac + u')');
            LogMain(QStringLiteral("< IP: ") + a.address + QStringLiteral(" (") + a.mac + u')');
            lbMacs.addItem(a.mac);
            eMac.setText(a.mac);
            found << FoundModule{a.address, a.mac};
            ++added;
        },
        &dropped);
    if (dropped > 0)
        LogDebug(QStringLiteral("-scan IP: %1 réponses de plus ignorées (%2 au plus)")
                     .arg(dropped)
                     .arg(ModuleSearch::kMaxAnswers));
    // Bind and send failures happen before any receive, so nothing has been added when 0 is
    // returned.
    switch (outcome) {
    case ModuleSearch::Outcome::BindFailed:
        LogDebug(QStringLiteral("* err bind socket"));
        return 0;
    case ModuleSearch::Outcome::SendFailed:
        LogDebug(QStringLiteral("* err send socket"));
        return 0;
    case ModuleSearch::Outcome::Done:
        break;
    }
    // The pause follows only a completed search; failures return at once.
    Delay(100);
    return added;
}

// Runs the same search but keeps only the addresses; modules starts empty, so found grows by
// exactly the returned count.
int ReadersPanel::BroadcastSearch(const QString &broadcast, QStringList &found)
{
    QList<FoundModule> modules;
    const int added = BroadcastSearch(broadcast, modules);
    for (const FoundModule &m : std::as_const(modules))
        found << m.address;
    return added;
}

void ReadersPanel::bScanIPClick()
{
    bScanIP.setEnabled(false);
    bScanMac.setEnabled(false);
    ScanModules();
    bScanIP.setEnabled(true);
    bScanMac.setEnabled(true);
}

// Searches each broadcast in turn, accumulating every module in scan.modules. The MAC list is
// cleared once before the first search, so it gathers the MACs of all of them. The verdict fails
// when no broadcast was listed, or when none of the searches brought a module.
ModuleScan ReadersPanel::ScanModules()
{
    ModuleScan scan;
    const QStringList broadcasts = LocalBroadcastAddresses();
    lbMacs.clearItems();
    for (const QString &b : broadcasts) {
        const int n = BroadcastSearch(b, scan.modules);
        LogMain(QStringLiteral("scan \"%1\" : %2").arg(b).arg(n));
    }
    for (const FoundModule &m : std::as_const(scan.modules))
        LogMain(QStringLiteral("trouvé ") + m.address);
    if (broadcasts.isEmpty())
        scan.fail(QStringLiteral("aucune interface réseau autorisée pour la recherche"));
    else if (scan.modules.isEmpty())
        scan.fail(QStringLiteral("aucun module n'a répondu à la recherche"));
    else
        scan.succeed();
    return scan;
}

} // namespace readers
