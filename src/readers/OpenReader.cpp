// Opening one reader for a job (readerctl, a fleet job): the reader's entry selected as a
// technician selects it in the list, its link opened and its listage answered, the commands
// pointed at its number, and the synchronisation when the protection is on. Only the link of
// the target is touched, and only that link is closed at the end.
#include "readers/ReadersPanel.h"

namespace readers {

namespace {

// How long the USB link's first scan may take.
constexpr int kUsbScanMs = 10000;

} // namespace

OpenResult ReadersPanel::OpenReader(const LinkTarget &target)
{
    OpenResult result;
    const QString link = LinkText(target.link, target.address);
    if (target.link == LINK_NONE) {
        result.fail(QStringLiteral("aucune liaison vers le lecteur"));
        return result;
    }
    if (port().busy()) {
        result.fail(QStringLiteral("une commande est en cours (%1)").arg(link));
        return result;
    }
    const int number = target.number >= 0 ? target.number : 1;
    QString name = target.link == LINK_IP ? QStringLiteral("V4/5 IP") : QStringLiteral("V4/5");
    if (target.link == LINK_USB) {
        if (!links_.StartUsb(kUsbScanMs)) {
            result.fail(QStringLiteral("aucun lecteur USB"));
            return result;
        }
        // Found, but this user may not open it: the device and the fix.
        if (const QString refusal = port().AccessRefusal(LINK_USB); !refusal.isEmpty()) {
            result.fail(refusal);
            return result;
        }
        // The USB device's product name told the kind.
        if (state.identity.version.contains(QLatin1String("mini"), Qt::CaseInsensitive))
            name = QStringLiteral("mini");
    }
    AddReaderEntry(target.link, number, target.fmi,
                   target.link == LINK_USB && state.identity.kind == KIND_MINI, target.mac, name,
                   target.address);
    rgReader.setItemIndex(
        rgReader.indexOf(ReaderLabel(target.link, number, name, target.address, target.fmi)));

    // The commands go to the reader asked for until one answers.
    port().setCurrentReader(number);
    // The listage answer does not start the resynchronisation: the job synchronises at once.
    state.openingReader = true;
    const engine::Answer listage = SelectEntry(port().protectionOn());
    state.openingReader = false;
    StopRescan();
    if (Unanswered(listage)) {
        // A serial port this user may not open is not a silent reader.
        const QString refusal = target.link > 0 ? port().AccessRefusal(target.link) : QString();
        result.fail(refusal.isEmpty() ? QStringLiteral("le lecteur ne répond pas (%1)").arg(link) : refusal);
        return result;
    }
    if (!listage.ok) {
        result.fail(
            QStringLiteral("le lecteur a refusé le listage (%1) : %2").arg(link, StatusText(listage.status)));
        return result;
    }
    // The number field followed the reader that answered; the job may name another.
    if (target.number >= 0 && port().currentReader() != target.number)
        port().setCurrentReader(target.number);
    result.number = port().currentReader();
    if (port().protectionOn()) {
        const engine::Answer sync = port().Synchronise(result.number);
        if (Unanswered(sync)) {
            result.fail(QStringLiteral("le lecteur %1 ne répond pas à la synchronisation (%2)")
                            .arg(result.number)
                            .arg(link));
            return result;
        }
        if (!sync.ok) {
            result.fail(QStringLiteral("le lecteur %1 a refusé la synchronisation (%2) : %3")
                            .arg(QString::number(result.number), link, StatusText(sync.status)));
            return result;
        }
    }
    result.succeed();
    return result;
}

void ReadersPanel::CloseReader(const LinkTarget &target)
{
    StopRescan();
    links_.CloseLink(target.link);
}

} // namespace readers
