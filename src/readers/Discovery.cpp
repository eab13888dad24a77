// The Listage: the search of the readers over USB, then the serial ports, then IP. A
// listage command goes to every candidate link; every reader that answers becomes an entry
// of the table (the dispatcher makes the entries, see DispatchSession.cpp).
#include <QScopeGuard>

#include "links/Tdm01.h"
#include "platform/SerialPorts.h"
#include "shell/TfPrincipale.h"

namespace {

const ui::Color kAlertNone = ui::Color::fromRgb(0xFF8080);
const ui::Color kAlertSome = ui::Color::fromRgb(0xFF8040);
const ui::Color kAlertFound = ui::Color::fromRgb(0x008000);

// The COM number of a port name: the digits after "COM" (COM7 -> 7, COM12 -> 12); 0 when
// there are none.
int PortNumber(const QString &name)
{
    QString digits;
    for (const QChar c : name.mid(3)) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    return digits.toInt();
}

} // namespace

void TfPrincipale::bDetectClick()
{
    LogMain(QString());
    LogMain(QStringLiteral(" - Listage -"));
    for (ui::Led *led : {&JvLED1, &JvLED2, &JvLED3})
        led->setActive(false);
    if (send.busy)
        return;
    script.state = SCR_OFF;
    script.step = SCRP_ARRET;
    dm.TimerScan.setInterval(100);
    bDetect.setEnabled(false);
    btn1.setEnabled(false);
    btn2.setEnabled(false);
    const int found = DetectionLecteurs();
    bDetect.setEnabled(true);
    btn1.setEnabled(found > 0);
    btn2.setEnabled(found > 0);
}

int TfPrincipale::DetectionLecteurs()
{
    LogDebug(QStringLiteral(">DetectionLecteurs"));
    if (!cbUSB.checked() && !cbCom.checked() && !cbIP.checked()) {
        LogDebug(QStringLiteral("<DetectionLecteurs %1 lecteur(s)").arg(readers.Lecteurs.size()));
        return 0;
    }
    links.listageRunning = true;
    const auto listageEnd = qScopeGuard([this] { links.listageRunning = false; });
    readers.resyncOnListage = false;
    eAddrIpLect.setText(QString());
    dialogs.showSplash(QStringLiteral("Recherche de lecteurs..."));
    script.state = SCR_OFF;

    readers.Lecteurs.clear();
    if (rgReader.count() > 0) {
        rgReader.clearItems();
        cbMini.setChecked(false);
        cbFMI.setChecked(false);
    }
    rgReader.setColumns(1);
    readers.listHeight = 30;

    dialogs.showSplash(QStringLiteral("Recherche de lecteurs 1/3..."));
    if (cbUSB.checked())
        ListUsbReaders();
    dialogs.showSplash(QStringLiteral("Recherche de lecteurs 2/3..."));
    if (cbCom.checked())
        ListComReaders();
    dialogs.showSplash(QStringLiteral("Recherche de lecteurs 3/3..."));
    const int ipCandidates = cbIP.checked() ? ListIpReaders() : 0;

    dialogs.hideSplash();
    Delay(100);
    LogDebug(QStringLiteral("detection terminée - %1 lecteur(s) trouvé(s).").arg(readers.Lecteurs.size()));

    if (rgReader.count() > 0) {
        rgReader.setItemIndex(0);
        SelectReader();
    }

    const int n = int(readers.Lecteurs.size());
    if (n == 0 && eAddrIpLect.text().isEmpty()) {
        dialogs.alert({QStringLiteral("Détection"), QStringLiteral("aucun lecteur trouvé ."), kAlertNone,
                       2000, ui::AlertPosition::CenterActiveWindow});
    } else if (n < ipCandidates) {
        LogMain(QStringLiteral("Des lecteurs n'ont pas répondu, utilisés (cfg xport / déja utilisés)"));
        bProgXport.setVisible(true);
        dialogs.alert({QStringLiteral("Détection"), QStringLiteral("Des lecteurs n'ont pas répondu"),
                       kAlertSome, 2000, ui::AlertPosition::BottomRight});
    } else {
        dialogs.alert({QStringLiteral("Détection"), QStringLiteral("%1 lecteur(s) trouvé(s) .").arg(n),
                       kAlertFound, 2000, ui::AlertPosition::BottomRight});
    }

    UpdateCommandButtons();
    LogDebug(QStringLiteral("<DetectionLecteurs %1 lecteur(s)").arg(n));
    return n;
}

bool TfPrincipale::ListUsbReaders()
{
    dialogs.showSplash(QStringLiteral("Recherche de lecteur USB..."));
    send.linkKind = LINK_USB;
    LogDebug(QStringLiteral("-listage usb - lecteurs..."));
    send.chronoMax = 250;
    if (cbUSB.checked() && UsbReaderAttached())
        SendListage(false);
    if (cbDetectFMI.checked()) {
        Delay(int(send.chronoMax));
        LogDebug(QStringLiteral("-listage usb - fmi..."));
        if (!send.answerOk && cbUSB.checked() && UsbReaderAttached())
            SendListage(true);
    }
    return dm.usbPresent;
}

int TfPrincipale::ListComReaders()
{
    const QStringList ports = dm.EnumerateSerialPorts();
    dm.serialPortList = ports;
    if (ports.isEmpty())
        return 0;
    LogDebug(QStringLiteral("-listage com..."));
    const int count = int(ports.size());
    for (int k = count; k >= 1; --k) {
        dialogs.showSplash(QStringLiteral("Recherche de lecteur COM %1/%2...").arg(k).arg(count));
        const int n = PortNumber(ports[k - 1]);
        send.linkKind = n;
        LogDebug(QStringLiteral("-scan com%1...").arg(n));
        if (n < 1 || !OpenSerialPort(n)) {
            LogDebug(QStringLiteral(" # erreur"));
            continue;
        }
        SendListage(false);
        if (cbDetectFMI.checked()) {
            Delay(250);
            if (!send.answerOk)
                SendListage(true);
        }
        const int chrono = int(send.chronoMax);
        Delay(chrono);
        if (!send.answerOk)
            Delay(1000 - chrono);
        CloseSerialPort();
    }
    return 0;
}

int TfPrincipale::ListIpReaders()
{
    const QStringList broadcasts = LocalBroadcastAddresses();
    dialogs.showSplash(QStringLiteral("Recherche de lecteur IP..."));
    QStringList found;
    lbMacs.clearItems();
    for (const QString &b : broadcasts) {
        const int n = BroadcastSearch(b, found);
        LogMain(QStringLiteral("scan \"%1\" : %2").arg(b).arg(n));
    }
    for (int i = 0; i < found.size(); ++i) {
        const QString &address = found[i];
        eAddrIpLect.setText(address);
        LogDebug(QStringLiteral("-listage IP - lecteur ") + address + QStringLiteral("..."));
        dialogs.showSplash(QStringLiteral("Vérification lecteur IP %1/%2...").arg(i + 1).arg(found.size()));
        if (ConnectSocket(address)) {
            SendListage(false);
            if (cbDetectFMI.checked()) {
                Delay(250);
                if (!send.answerOk)
                    SendListage(true);
            }
        }
        CloseIpSocket();
    }
    return int(found.size());
}

void TfPrincipale::SendListage(bool fmi)
{
    KillOtherServers();
    const QString ins = fmi ? QStringLiteral("55") : QStringLiteral("54");
    dm.TimerTimeOut.setInterval(jvComTimeOut.value());
    SendCommand(QStringLiteral("0"), QStringLiteral("FD"), ins, QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0"), true);
    if (!send.answerOk && UsbReaderAttached()) {
        Delay(500);
        LogDebug(QStringLiteral("-2e essai"));
        SendCommand(QStringLiteral("0"), QStringLiteral("FD"), ins, QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("0"), true);
    }
}
