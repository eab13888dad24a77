// The reader table and its list rgReader (kept item for item in step), the selection of a
// reader, the opening of its link, the rescan timer and the availability of the commands.
#include "readers/ReadersPanel.h"

namespace readers {

int ReadersPanel::SelectedReaderIndex() const
{
    const int i = rgReader.itemIndex();
    // An rgReader index with no matching table entry also gives -1.
    return i >= 0 && i < state.Lecteurs.size() ? i : -1;
}

int ReadersPanel::FirstEntryOn(int link) const
{
    for (int i = 0; i < state.Lecteurs.size(); ++i)
        if (state.Lecteurs[i].Liaison == link)
            return i;
    return -1;
}

// A label already in the list only selects that item and adds nothing, so duplicates never reach
// the table. The result is always true.
bool ReadersPanel::AddReaderEntry(int link, int number, bool fmi, bool mini, const QString &mac,
                                  const QString &name, const QString &ip)
{
    const QString label = ReaderLabel(link, number, name, ip, fmi);
    const int existing = rgReader.indexOf(label);
    if (existing >= 0) {
        rgReader.setItemIndex(existing);
        return true;
    }
    TLecteur e;
    e.Nom = name.left(TLecteur::kNameLength);
    e.Numero = number;
    e.Mini = mini;
    e.Fmi = fmi;
    e.Liaison = link;
    e.AdresseIP = ip;
    e.AdresseMAC = mac;
    state.Lecteurs.append(e);
    rgReader.addItem(label);
    // Past eight items the list switches to two columns.
    if (rgReader.count() > 8)
        rgReader.setColumns(2);
    return true;
}

void ReadersPanel::RemoveUsbEntries()
{
    // Walks backwards so that removing index i never shifts an entry still to be visited. Each
    // removal is made at the same index in both lists.
    for (int i = int(state.Lecteurs.size()) - 1; i >= 0; --i) {
        if (state.Lecteurs[i].Liaison != LINK_USB)
            continue;
        state.Lecteurs.removeAt(i);
        rgReader.removeItem(i);
    }
}

void ReadersPanel::rgReaderClick()
{
    LogMain(QString());
    SelectReader();
}

bool ReadersPanel::SelectReader()
{
    return SelectEntry(port().protectionOn()).ok;
}

// Emits readerChosen, falls back to the first item when nothing valid is selected, and copies the
// entry's flags into the checkboxes. It then opens the link and sends the listage with cbFMI. With
// no entries, or a link that fails to open, the result is a default Answer.
engine::Answer ReadersPanel::SelectEntry(bool resync)
{
    emit events().readerChosen();
    if (rgReader.count() == 0 || state.Lecteurs.isEmpty())
        return {};
    if (SelectedReaderIndex() < 0)
        rgReader.setItemIndex(0);
    const int index = SelectedReaderIndex();
    if (index < 0)
        return {};
    const TLecteur e = state.Lecteurs[index];
    cbMini.setChecked(e.Mini);
    cbFMI.setChecked(e.Fmi);
    LogDebug(QStringLiteral(">test/version ") + e.Nom);
    LogMain(QStringLiteral("Récupération des informations de ") + rgReader.item(index) +
            QStringLiteral("..."));
    engine::Answer answer;
    if (PrepareReaderLink()) {
        // The resync flag is set only when the listage will actually be sent.
        state.resyncOnListage = resync;
        answer = ListageCommand(cbFMI.checked());
    }
    if (!answer.ok)
        LogMain(QStringLiteral(" ...pas de réponse."));
    LogDebug(QStringLiteral("<test/version ") +
             (answer.ok ? QStringLiteral("True") : QStringLiteral("False")));
    return answer;
}

// The link kind is first reset to LINK_NONE and gets the entry's Liaison only once the link is
// open. IP reuses a socket already connected to the address or connects anew. A positive Liaison
// is a serial port number that is reopened, with a 50 ms wait, when it is not already open. Any
// other value means USB.
bool ReadersPanel::PrepareReaderLink()
{
    const int index = SelectedReaderIndex();
    if (index < 0)
        return false;
    const TLecteur e = state.Lecteurs[index];
    engine::ReaderPort &p = port();
    p.setLinkKind(LINK_NONE);
    bool open = false;
    if (e.Liaison == LINK_IP) {
        open = p.IpSocketConnectedTo(e.AdresseIP) || p.ConnectSocket(e.AdresseIP);
    } else if (e.Liaison > 0) {
        if (p.SerialOpenOn(e.Liaison)) {
            open = true;
        } else {
            p.CloseSerialPort();
            p.OpenSerialPort(e.Liaison);
            Delay(50);
            open = p.SerialOpenOn(e.Liaison);
        }
    } else {
        open = p.UsbReaderAttached();
    }
    if (!open)
        return false;
    p.setLinkKind(e.Liaison);
    // The renumbering advice is skipped in bootloader mode and while a script runs.
    if (IsBootloader() || script().running())
        return true;
    const int number = p.currentReader();
    // Once for a reader chosen, not again at each Listage or command that opens its link.
    const QString reader = QStringLiteral("%1/%2/%3").arg(e.Liaison).arg(e.AdresseIP).arg(number);
    if (p.UsbReaderAttached() && number != 1 && number != 129 && state.compatibilityWarnedFor != reader) {
        state.compatibilityWarnedFor = reader;
        const QString advice = QStringLiteral("!!!! ATTENTION Compatibilité : renuméroter le lecteur en 1");
        LogMain(advice);
        LogDebug(advice);
    }
    // Unlike the warning above, this line is logged on every call for numbers above 10 other than
    // 129.
    if (number > 10 && number != 129)
        LogMain(QStringLiteral("- il est conseillé de renuméroter le lecteur -"));
    return true;
}

void ReadersPanel::ajouter1Click()
{
    // Passing the item count makes the dialog create an entry. The last item is then selected even
    // when the dialog was cancelled.
    EditReaderEntry(rgReader.count());
    if (rgReader.count() > 0)
        rgReader.setItemIndex(rgReader.count() - 1);
}

void ReadersPanel::modifier1Click()
{
    // With no selection the index is -1 and EditReaderEntry returns without opening the dialog.
    // The reselection still runs.
    EditReaderEntry(rgReader.itemIndex());
    SelectReader();
}

void ReadersPanel::Listage1Click()
{
    // Only announces the command text and arms the resync. Nothing is sent here.
    emit events().commandPrepared(QStringLiteral(":54:00:00:00"));
    state.resyncOnListage = true;
}

void ReadersPanel::cbMiniClick()
{
    const int index = SelectedReaderIndex();
    if (index >= 0)
        state.Lecteurs[index].Mini = cbMini.checked();
}

int ReadersPanel::SelectedReaderLink() const
{
    const int index = SelectedReaderIndex();
    return index < 0 ? LINK_NONE : state.Lecteurs[index].Liaison;
}

QString ReadersPanel::SelectedReaderAddress() const
{
    const int index = SelectedReaderIndex();
    return index < 0 ? QString() : state.Lecteurs[index].AdresseIP;
}

void ReadersPanel::AddLinkReaderEntry(int link, const QString &name, const QString &address)
{
    AddReaderEntry(link, port().currentReader(), false, false, QString(), name, address);
}

void ReadersPanel::StartRescan(int ms)
{
    // A negative ms keeps the current interval.
    if (ms >= 0)
        timerScan.setInterval(ms);
    timerScan.setEnabled(true);
}

void ReadersPanel::TimerScanTimer()
{
    engine::ScriptStatus &s = script();
    const auto stateLine = [&s] { return QStringLiteral(">TimerScanTimer ") + s.text(); };
    LogDebug(QStringLiteral(">>reader rescan..."));
    if (s.state != SCR_OFF)
        LogDebug(stateLine());
    // The timer is stopped at once, so each firing is handled once. With no script running, a full
    // detection runs. Otherwise a listage goes out on the current link, and an answer sets SCR_ACK
    // with the timer left off. Without an answer, the timer is re-armed at 1000 ms.
    timerScan.setEnabled(false);
    if (s.state == SCR_OFF) {
        DetectionLecteurs();
    } else {
        const int link = port().linkKind();
        LogDebug(QStringLiteral("- listage (%1)...").arg(link));
        bool answered = false;
        if (link == LINK_IP) {
            LogDebug(QStringLiteral("- listage IP..."));
            answered = SendListage(false);
        } else if (link > 0) {
            LogDebug(QStringLiteral("- listage com..."));
            answered = SendListage(false);
        } else if (link == LINK_USB) {
            if (port().UsbReaderAttached()) {
                LogDebug(QStringLiteral("- hid rescan..."));
                answered = SendListage(false);
            } else {
                LogDebug(QStringLiteral("- hid : pas de lecteur..."));
            }
        }
        timerScan.setInterval(1000);
        if (answered)
            s.state = SCR_ACK;
        else
            timerScan.setEnabled(true);
    }
    if (s.state != SCR_OFF)
        LogDebug(stateLine());
    LogDebug(QStringLiteral("<<reader rescan..."));
}

void ReadersPanel::UpdateCommandButtons()
{
    bDetect.setEnabled(true);
    const int number = port().currentReader();
    const int index = SelectedReaderIndex();
    const bool ipSelected = index >= 0 && state.Lecteurs[index].Liaison == LINK_IP;
    // Commands are allowed for reader numbers 1 to 255, or whenever an IP entry is selected
    // whatever the number.
    const bool enabled = (number >= 1 && number <= 255) || ipSelected;
    bVersion.setEnabled(enabled);
    bVersion2.setEnabled(enabled);
    emit events().commandsAvailable(enabled);
}

} // namespace readers
