// The IP link seen from the window: ConnectSocket, the ping supervision, the "Lect. IP" LED
// with its connection dialog, and the "IP" box.
#include <QHostAddress>

#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "platform/Ping.h"
#include "ui/Dialogs.h"

namespace links {

// Switches out of UDP mode and shows the address before connecting. Only a successful connection
// is recorded, with its elapsed time under code 0xCC.
bool LinksPanel::ConnectSocket(const QString &address)
{
    send.udpMode = false;
    eAddrIpLect.setText(address);
    emit events().readerAddressShown(address);
    qint64 elapsed = 0;
    if (!dm.WSocket1.connectSocket(address, &elapsed))
        return false;
    RecordChrono(0xCC, elapsed);
    return true;
}

void LinksPanel::CloseIpSocket()
{
    dm.WSocket1.close();
}

bool LinksPanel::IpSocketConnected() const
{
    return dm.WSocket1.isOpen();
}

bool LinksPanel::IpSocketConnectedTo(const QString &address) const
{
    // The address strings must match exactly, so a different spelling of the same host counts as
    // another address.
    return dm.WSocket1.isOpen() && dm.WSocket1.address() == address;
}

QString LinksPanel::IpSocketAddress() const
{
    return dm.WSocket1.address();
}

bool LinksPanel::Ping(const QString &address)
{
    const PingResult r = dm.Ping1.pingOnce(QHostAddress(address));
    // A refused ping sent nothing; its error text is logged and no alert is shown.
    if (r.refused) {
        LogDebug(r.error); // the network guard: nothing was sent
        return false;
    }
    if (!r.error.isEmpty()) {
        LogDebug(QStringLiteral(" err ping"));
        return false;
    }
    // Exactly one reply counts as success. Any other count is logged and raises an alert.
    if (r.replies == 1) {
        LogDebug(QStringLiteral("-(") + address + QStringLiteral(")-test ping ok"));
        return true;
    }
    LogDebug(QStringLiteral("-(") + address + QStringLiteral(")-erreur, ping=") + QString::number(r.replies));
    dialogs().alert({QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address,
                     ui::Color::fromBgr(0x4080FF), 2000, ui::AlertPosition::BottomRight});
    return false;
}

void LinksPanel::TimerPingTimer()
{
    // The first failed ping stops supervision. It only restarts on a new connection while cbPing
    // is checked.
    if (!Ping(dm.WSocket1.address())) {
        LogMain(QStringLiteral("* plus de réponse du lecteur ip *"));
        dm.TimerPing.setEnabled(false);
    }
}

void LinksPanel::WSocket1SessionConnected(const QString &address)
{
    ipLed.setActive(true);
    // The LED was just made active, so the ping timer here follows cbPing alone.
    dm.TimerPing.setEnabled(ipLed.active() && cbPing.checked());
    ipLed.setHint(QStringLiteral("Socket on ") + address + QStringLiteral(" connected"));
}

void LinksPanel::WSocket1SessionClosed(const QString &address)
{
    ipLed.setActive(false);
    dm.TimerPing.setEnabled(false);
    ipLed.setHint(QStringLiteral("Socket on ") + address + QStringLiteral(" closed"));
}

void LinksPanel::JvLED4Click()
{
    // Any open socket is closed before the dialog, even if the dialog is then cancelled.
    if (dm.WSocket1.isOpen())
        dm.WSocket1.close();
    QString proposed = selection().SelectedReaderAddress();
    if (proposed.isEmpty())
        proposed = eAddrIpLect.text();
    // A reader number of 0 is replaced by 1 before any synchronisation.
    if (ReaderNumber() == 0)
        eNumLect.setText(QStringLiteral("1"));
    const std::optional<QString> address =
        dialogs().inputQuery(QStringLiteral("Connexion"), QStringLiteral("Ip lecteur:"), proposed);
    if (!address)
        return;
    send.linkKind = LINK_IP;
    // The entry is made when this dialog's own commands got an answer.
    bool answered = false;
    // When synchronisation is skipped or fails, a Listage runs and synchronisation is tried once
    // more. A failed connection leaves answered false.
    if (ConnectSocket(*address)) {
        if (cbSynchro.checked())
            answered = Synchronise(ReaderNumber()).ok;
        if (!answered) {
            answered = selection().SendListage(false);
            if (answered)
                answered = Synchronise(ReaderNumber()).ok;
        }
    }
    if (answered)
        selection().AddLinkReaderEntry(LINK_IP, QStringLiteral("V4/5 IP"), *address);
}

void LinksPanel::cbIPClick()
{
    LogMain(QString());
    EnableIp(cbIP.checked());
}

void LinksPanel::EnableIp(bool on)
{
    // Setting the box here keeps it in step when EnableIp is called from code rather than a click.
    cbIP.setChecked(on);
    if (on) {
        // Turning IP on only requests a Listage and enables the reader and antenna buttons.
        // Turning it off only closes the socket.
        listage_.RequestListage();
        connectReader.setEnabled(true);
        connectAntenna.setEnabled(true);
    } else {
        dm.WSocket1.close();
    }
}

} // namespace links
