// The reader table and its list rgReader (kept item for item in step), the selection of a
// reader, the opening of its link, the rescan timer and the availability of the commands.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace {

// Form geometry of the reader list: its top and the top of the main log below it.
constexpr int kListTop = 8;
constexpr int kMainMemoTop = 420;
constexpr int kItemHeight = 22;
constexpr int kListMargin = 30;

} // namespace

bool TfPrincipale::ReaderScriptRunning() const
{
    return script.state == SCR_WAITING || script.state == SCR_ACK;
}

int TfPrincipale::SelectedReaderIndex() const
{
    const int i = rgReader.itemIndex();
    return i >= 0 && i < readers.Lecteurs.size() ? i : -1;
}

bool TfPrincipale::AddReaderEntry(int link, int number, bool fmi, bool mini, const QString &mac,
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
    readers.Lecteurs.append(e);
    rgReader.addItem(label);
    readers.listHeight = std::min(rgReader.count() * kItemHeight + kListMargin, kMainMemoTop - kListTop - 5);
    if (rgReader.count() > 8)
        rgReader.setColumns(2);
    return true;
}

void TfPrincipale::RemoveUsbEntries()
{
    for (int i = int(readers.Lecteurs.size()) - 1; i >= 0; --i) {
        if (readers.Lecteurs[i].Liaison != LINK_USB)
            continue;
        readers.Lecteurs.removeAt(i);
        rgReader.removeItem(i);
    }
}

void TfPrincipale::rgReaderClick()
{
    LogMain(QString());
    SelectReader();
}

void TfPrincipale::SelectReader()
{
    for (ui::Led *led : {&JvLED1, &JvLED2, &JvLED3})
        led->setActive(false);
    if (rgReader.count() == 0 || readers.Lecteurs.isEmpty())
        return;
    if (SelectedReaderIndex() < 0)
        rgReader.setItemIndex(0);
    const int index = SelectedReaderIndex();
    if (index < 0)
        return;
    const TLecteur e = readers.Lecteurs[index];
    cbMini.setChecked(e.Mini);
    cbFMI.setChecked(e.Fmi);
    LogDebug(QStringLiteral(">test/version ") + e.Nom);
    LogMain(QStringLiteral("Récupération des informations de ") + rgReader.item(index) +
            QStringLiteral("..."));
    send.answerOk = false;
    if (PrepareReaderLink()) {
        readers.resyncOnListage = cbSynchro.checked();
        SendListage(cbFMI.checked());
    }
    if (!send.answerOk)
        LogMain(QStringLiteral(" ...pas de réponse."));
    LogDebug(QStringLiteral("<test/version ") +
             (send.answerOk ? QStringLiteral("True") : QStringLiteral("False")));
}

bool TfPrincipale::PrepareReaderLink()
{
    const int index = SelectedReaderIndex();
    if (index < 0)
        return false;
    const TLecteur e = readers.Lecteurs[index];
    send.linkKind = LINK_NONE;
    bool open = false;
    if (e.Liaison == LINK_IP) {
        open = IpSocketConnectedTo(e.AdresseIP) || ConnectSocket(e.AdresseIP);
    } else if (e.Liaison > 0) {
        if (SerialOpenOn(e.Liaison)) {
            open = true;
        } else {
            CloseSerialPort();
            OpenSerialPort(e.Liaison);
            Delay(50);
            open = SerialOpenOn(e.Liaison);
        }
    } else {
        open = UsbReaderAttached();
    }
    if (!open)
        return false;
    send.linkKind = e.Liaison;
    if (IsBootloader() || ReaderScriptRunning())
        return true;
    const int number = ReaderNumber();
    if (UsbReaderAttached() && number != 1 && number != 129) {
        const QString advice = QStringLiteral("!!!! ATTENTION Compatibilité : renuméroter le lecteur en 1");
        LogMain(advice);
        LogDebug(advice);
    }
    if (number > 10 && number != 129)
        LogMain(QStringLiteral("- il est conseillé de renuméroter le lecteur -"));
    return true;
}

void TfPrincipale::ajouter1Click()
{
    EditReaderEntry(rgReader.count());
    if (rgReader.count() > 0)
        rgReader.setItemIndex(rgReader.count() - 1);
}

void TfPrincipale::modifier1Click()
{
    EditReaderEntry(rgReader.itemIndex());
    SelectReader();
}

void TfPrincipale::Listage1Click()
{
    FillCommandFields(QStringLiteral(":54:00:00:00"));
    readers.resyncOnListage = true;
}

void TfPrincipale::TimerScanTimer()
{
    const auto stateLine = [this] { return QStringLiteral(">TimerScanTimer ") + ScriptStateText(); };
    LogDebug(QStringLiteral(">>reader rescan..."));
    if (script.state != SCR_OFF)
        LogDebug(stateLine());
    dm.TimerScan.setEnabled(false);
    if (script.state == SCR_OFF) {
        DetectionLecteurs();
    } else {
        LogDebug(QStringLiteral("- listage (%1)...").arg(send.linkKind));
        send.answerOk = false;
        if (send.linkKind == LINK_IP) {
            LogDebug(QStringLiteral("- listage IP..."));
            SendListage(false);
        } else if (send.linkKind > 0) {
            LogDebug(QStringLiteral("- listage com..."));
            SendListage(false);
        } else if (send.linkKind == LINK_USB) {
            if (UsbReaderAttached()) {
                LogDebug(QStringLiteral("- hid rescan..."));
                SendListage(false);
            } else {
                LogDebug(QStringLiteral("- hid : pas de lecteur..."));
            }
        }
        dm.TimerScan.setInterval(1000);
        if (send.answerOk)
            script.state = SCR_ACK;
        else
            dm.TimerScan.setEnabled(true);
    }
    if (script.state != SCR_OFF)
        LogDebug(stateLine());
    LogDebug(QStringLiteral("<<reader rescan..."));
}

void TfPrincipale::UpdateCommandButtons()
{
    for (ui::TabSheet *page : JvPageControl1.pages())
        page->setTabVisible(shell.advanced);
    lblAdvanced.setVisible(!shell.advanced);
    bDetect.setEnabled(true);

    const int number = ReaderNumber();
    const int index = SelectedReaderIndex();
    const bool ipSelected = index >= 0 && readers.Lecteurs[index].Liaison == LINK_IP;
    const bool enabled = (number >= 1 && number <= 255) || ipSelected;
    bVersion.setEnabled(enabled);
    for (const char *name : {"bVersion2", "bSynchro", "btnLEDs", "bFirmware", "bWriteCfg", "bWriteCfg2"})
        if (auto *b = control<ui::Control>(QString::fromLatin1(name)))
            b->setEnabled(enabled);
    if (auto *b = control<ui::Control>(QStringLiteral("bNum")))
        b->setEnabled(enabled && !IsBootloader());
    if (auto *b = control<ui::Control>(QStringLiteral("btnSpecial")))
        b->setVisible(enabled);

    const int build = readers.identity.build;
    if (auto *p = control<ui::Control>(QStringLiteral("pTypeCartes")))
        p->setVisible(build > 500);
    if (auto *l = control<ui::Control>(QStringLiteral("Label19")))
        l->setVisible(build < 500);
}
