// The Listage: the search of the readers over USB, then the serial ports, then IP. A
// listage command goes to every candidate link; every reader that answers becomes an entry
// of the table (the dispatcher makes the entries, see DispatchSession.cpp).
#include <QScopeGuard>

#include "platform/SerialPorts.h"
#include "readers/ReadersPanel.h"
#include "ui/Dialogs.h"

namespace readers {

namespace {

// Alert colours for no reader found, for fewer readers than IP modules, and for readers found.
const ui::Color kAlertNone = ui::Color::fromRgb(0xFF8080);
const ui::Color kAlertSome = ui::Color::fromRgb(0xFF8040);
const ui::Color kAlertFound = ui::Color::fromRgb(0x008000);

// The COM number of a port name: the digits after "COM" (COM7 -> 7, COM12 -> 12); 0 when
// there are none.
int PortNumber(const QString &name)
{
    // mid(3) skips three characters without checking them, and the digits stop at the first
    // non-digit, so "COM7:" gives 7.
    QString digits;
    for (const QChar c : name.mid(3)) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    return digits.toInt();
}

// How long the USB link's first scan may take when a job switches it on.
constexpr int kUsbScanMs = 10000;

} // namespace

// Runs one Listage over the checked links, then reruns DetectionLecteurs while a request made
// during the pass has set listageAgain. The button stays disabled throughout, and listageEnded
// gets the count of the last pass. If the port is busy, readerChosen is still emitted but nothing
// else happens.
void ReadersPanel::bDetectClick()
{
    LogMain(QString());
    LogMain(QStringLiteral(" - Listage -"));
    emit events().readerChosen();
    if (port().busy())
        return;
    bDetect.setEnabled(false);
    state.listagePasses = true;
    // The guard clears listagePasses on every exit, so RequestListage stops deferring once the
    // loop ends.
    const auto passesEnd = qScopeGuard([this] { state.listagePasses = false; });
    // The links as their boxes are: the USB link is on when "USBs" is checked.
    int found = int(RunListage(CheckedLinks()).readers.size());
    // A Listage asked for while this one ran (a link box checked, an adapter plugged in).
    while (state.listageAgain) {
        state.listageAgain = false;
        // The pass before selected its first reader: its resynchronisation is void now.
        links_.StopResynchronisation();
        LogMain(QString());
        LogMain(QStringLiteral(" - Listage -"));
        // Each rerun clears and refills the table, so found holds only the last pass's count.
        found = DetectionLecteurs();
    }
    bDetect.setEnabled(true);
    emit events().listageEnded(found);
}

// There are three outcomes. The request is deferred while a Listage or its rerun loop is running,
// refused while bDetect is disabled, and otherwise started at once.
void ReadersPanel::RequestListage()
{
    if (state.listageRunning || state.listagePasses) {
        // The running Listage goes over the links as they were checked when it started.
        state.listageAgain = true;
        LogMain(QStringLiteral("Listage relancé à la fin de la recherche en cours"));
        return;
    }
    if (!bDetect.enabled()) {
        // Another job holds the readers (a firmware update): no Listage now, none later.
        LogMain(QStringLiteral("Listage non lancé : une opération en cours occupe les lecteurs"));
        return;
    }
    bDetectClick();
}

// The request is built from the link boxes and the FMI box only.
ListageRequest ReadersPanel::CheckedLinks() const
{
    ListageRequest request;
    request.links = port().linksChecked();
    request.fmi = cbDetectFMI.checked();
    return request;
}

// Unlike RunListage, this may switch the USB link on for kUsbScanMs first. If the port is busy,
// RunListage then reports the failure.
ListageResult ReadersPanel::FindReaders(const ListageRequest &request)
{
    LogMain(QString());
    LogMain(QStringLiteral(" - Listage -"));
    // The USB link is on while the USB readers are searched.
    if (request.links.usb && !port().busy())
        links_.StartUsb(kUsbScanMs);
    return RunListage(request);
}

// Stops the script, runs the detection and copies the table, the labels and the IP module count
// into the result. If no link was chosen the result fails. If no reader answered it fails with a
// message that names the IP modules found, for example "2 module(s) IP" when two modules but no
// reader answered. Otherwise it succeeds.
ListageResult ReadersPanel::RunListage(const ListageRequest &request)
{
    ListageResult result;
    const engine::LinkChoice &links = request.links;
    if (port().busy()) {
        result.fail(QStringLiteral("une commande est en cours, listage impossible"));
        return result;
    }
    script().state = SCR_OFF;
    script().step = SCRP_ARRET;
    timerScan.setInterval(100);
    emit events().listageStarted();
    DetectionLecteurs(request);
    result.readers = state.Lecteurs;
    result.labels = rgReader.items();
    result.ipCandidates = state.ipCandidates;
    // This check comes after the detection, which returns at once when no link is chosen, so
    // result.readers then holds the previous table.
    if (!links.usb && !links.com && !links.ip)
        result.fail(QStringLiteral("aucune liaison choisie pour le listage"));
    else if (result.readers.isEmpty())
        result.fail(state.ipCandidates > 0 ? QStringLiteral("des lecteurs n'ont pas répondu (%1 module(s) IP "
                                                            "trouvé(s), aucun lecteur)")
                                                 .arg(state.ipCandidates)
                                           : QStringLiteral("aucun lecteur trouvé"));
    else
        result.succeed();
    return result;
}

// Clears the reader table and list, then searches USB, COM and IP in that order, each only when
// its link is chosen. It then selects the first reader, shows an alert by the result and returns
// the number of readers.
int ReadersPanel::DetectionLecteurs(const ListageRequest &request)
{
    LogDebug(QStringLiteral(">DetectionLecteurs"));
    const engine::LinkChoice &links = request.links;
    if (!links.usb && !links.com && !links.ip) {
        LogDebug(QStringLiteral("<DetectionLecteurs %1 lecteur(s)").arg(state.Lecteurs.size()));
        return 0;
    }
    state.listageRunning = true;
    // listageRunning is cleared on every return, so a request made meanwhile only sets
    // listageAgain.
    const auto listageEnd = qScopeGuard([this] { state.listageRunning = false; });
    state.resyncOnListage = false;
    port().showReaderAddress(QString());
    dialogs().showSplash(QStringLiteral("Recherche de lecteurs..."));
    script().state = SCR_OFF;

    state.Lecteurs.clear();
    if (rgReader.count() > 0) {
        rgReader.clearItems();
        cbMini.setChecked(false);
        cbFMI.setChecked(false);
    }
    rgReader.setColumns(1);

    dialogs().showSplash(QStringLiteral("Recherche de lecteurs 1/3..."));
    if (links.usb)
        ListUsbReaders(request.fmi);
    dialogs().showSplash(QStringLiteral("Recherche de lecteurs 2/3..."));
    if (links.com)
        ListComReaders(request.fmi, request.comPort);
    dialogs().showSplash(QStringLiteral("Recherche de lecteurs 3/3..."));
    const int ipCandidates = links.ip ? ListIpReaders(request.fmi, request.ipAddress) : 0;
    state.ipCandidates = ipCandidates;

    dialogs().hideSplash();
    Delay(100);
    LogDebug(QStringLiteral("detection terminée - %1 lecteur(s) trouvé(s).").arg(state.Lecteurs.size()));

    if (rgReader.count() > 0) {
        rgReader.setItemIndex(0);
        SelectReader();
    }

    const int n = int(state.Lecteurs.size());
    // With 0 readers and 0 modules the alert says none were found. With 1 reader of 3 modules it
    // says some did not answer. With 3 readers of 3 modules, or readers but no IP module, it gives
    // the count.
    if (n == 0 && ipCandidates == 0) {
        dialogs().alert({QStringLiteral("Détection"), QStringLiteral("aucun lecteur trouvé ."), kAlertNone,
                         2000, ui::AlertPosition::CenterActiveWindow});
    } else if (n < ipCandidates) {
        LogMain(QStringLiteral("Des lecteurs n'ont pas répondu, utilisés (cfg xport / déja utilisés)"));
        emit events().readersUnanswered();
        dialogs().alert({QStringLiteral("Détection"), QStringLiteral("Des lecteurs n'ont pas répondu"),
                         kAlertSome, 2000, ui::AlertPosition::BottomRight});
    } else {
        dialogs().alert({QStringLiteral("Détection"), QStringLiteral("%1 lecteur(s) trouvé(s) .").arg(n),
                         kAlertFound, 2000, ui::AlertPosition::BottomRight});
    }

    UpdateCommandButtons();
    LogDebug(QStringLiteral("<DetectionLecteurs %1 lecteur(s)").arg(n));
    return n;
}

// The FMI listage is sent only when the plain one got no answer, but the wait of chronoMax before
// it happens whenever fmi is set. Returns whether a USB reader is still attached, not whether one
// answered.
bool ReadersPanel::ListUsbReaders(bool fmi)
{
    dialogs().showSplash(QStringLiteral("Recherche de lecteur USB..."));
    port().setLinkKind(LINK_USB);
    LogDebug(QStringLiteral("-listage usb - lecteurs..."));
    port().setChronoMax(250);
    bool answered = false;
    if (port().UsbReaderAttached())
        answered = SendListage(false);
    if (fmi) {
        Delay(int(port().chronoMax()));
        LogDebug(QStringLiteral("-listage usb - fmi..."));
        if (!answered && port().UsbReaderAttached())
            SendListage(true);
    }
    return port().UsbReaderAttached();
}

void ReadersPanel::ListComReaders(bool fmi, int onlyPort)
{
    QStringList ports = port().EnumerateSerialPorts();
    if (onlyPort > 0)
        ports.removeIf([onlyPort](const QString &p) { return PortNumber(p) != onlyPort; });
    if (ports.isEmpty())
        return;
    LogDebug(QStringLiteral("-listage com..."));
    const int count = int(ports.size());
    // Ports are scanned from the last in the list to the first.
    for (int k = count; k >= 1; --k) {
        dialogs().showSplash(QStringLiteral("Recherche de lecteur COM %1/%2...").arg(k).arg(count));
        const int n = PortNumber(ports[k - 1]);
        port().setLinkKind(n);
        LogDebug(QStringLiteral("-scan com%1...").arg(n));
        // A name with no number (n < 1) or a port that does not open is skipped.
        if (n < 1 || !port().OpenSerialPort(n)) {
            LogDebug(QStringLiteral(" # erreur"));
            continue;
        }
        bool answered = SendListage(false);
        if (fmi) {
            Delay(250);
            if (!answered)
                answered = SendListage(true);
        }
        // Each port is held for chronoMax, and when nothing answered for 1000 ms in all (250 + 750
        // with a chronoMax of 250).
        const int chrono = int(port().chronoMax());
        Delay(chrono);
        if (!answered)
            Delay(1000 - chrono);
        port().CloseSerialPort();
    }
}

int ReadersPanel::ListIpReaders(bool fmi, const QString &onlyAddress)
{
    // A given address replaces the broadcast search with that single module.
    const QStringList broadcasts = onlyAddress.isEmpty() ? LocalBroadcastAddresses() : QStringList();
    dialogs().showSplash(QStringLiteral("Recherche de lecteur IP..."));
    QList<FoundModule> found;
    lbMacs.clearItems();
    // One address given: that reader only, asked directly.
    if (!onlyAddress.isEmpty()) {
        port().setLinkKind(LINK_IP);
        found << FoundModule{onlyAddress, QString()};
    }
    for (const QString &b : broadcasts) {
        // BroadcastSearch appends the modules it finds to found, and its returned count is only
        // logged.
        const int n = BroadcastSearch(b, found);
        LogMain(QStringLiteral("scan \"%1\" : %2").arg(b).arg(n));
    }
    for (int i = 0; i < found.size(); ++i) {
        const QString &address = found[i].address;
        LogDebug(QStringLiteral("-listage IP - lecteur ") + address + QStringLiteral("..."));
        dialogs().showSplash(QStringLiteral("Vérification lecteur IP %1/%2...").arg(i + 1).arg(found.size()));
        if (port().ConnectSocket(address)) {
            const bool answered = SendListage(false);
            if (fmi) {
                Delay(250);
                if (!answered)
                    SendListage(true);
            }
        }
        // The socket is closed after each module, whether it connected or not.
        port().CloseIpSocket();
    }
    // This is the number of modules probed, not of readers that answered, and DetectionLecteurs
    // compares it with the table size.
    return int(found.size());
}

// Sends INS 0x54, or 0x55 for FMI, to reader address 0 with the listage timeout. It retries once
// after 500 ms when the send fails and a USB reader is attached.
engine::Answer ReadersPanel::ListageCommand(bool fmi)
{
    services().otherPrograms->KillOtherServers();
    engine::Command listage;
    listage.reader = 0;
    listage.ins = fmi ? 0x55 : 0x54;
    port().useListageTimeout();
    engine::Answer answer = port().Send(listage);
    if (!answer.ok && port().UsbReaderAttached()) {
        Delay(500);
        LogDebug(QStringLiteral("-2e essai"));
        answer = port().Send(listage);
    }
    return answer;
}

} // namespace readers
