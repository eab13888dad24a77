// The IP link seen from the window: ConnectSocket, the ping supervision, the "Lect. IP" LED
// with its connection dialog, and the "IP" box.
#include <QHostAddress>

#include "links/Tdm01.h"
#include "platform/NetworkGuard.h"
#include "platform/Ping.h"
#include "shell/TfPrincipale.h"

bool TfPrincipale::ConnectSocket(const QString &address)
{
    send.udpMode = false;
    eAddrIpLect.setText(address);
    eIPfixe.setText(address);
    qint64 elapsed = 0;
    if (!dm.WSocket1.connectSocket(address, &elapsed))
        return false;
    RecordChrono(0xCC, elapsed);
    return true;
}

bool TfPrincipale::IpSocketConnectedTo(const QString &address) const
{
    return dm.WSocket1.isOpen() && dm.WSocket1.address() == address;
}

QString TfPrincipale::IpSocketAddress() const
{
    return dm.WSocket1.address();
}

bool TfPrincipale::Ping(const QString &address)
{
    const PingResult r = dm.Ping1.pingOnce(QHostAddress(address));
    if (r.refused) {
        LogDebug(r.error); // the network guard: nothing was sent
        return false;
    }
    if (!r.error.isEmpty()) {
        LogDebug(QStringLiteral(" err ping"));
        return false;
    }
    if (r.replies == 1) {
        LogDebug(QStringLiteral("-(") + address + QStringLiteral(")-test ping ok"));
        return true;
    }
    LogDebug(QStringLiteral("-(") + address + QStringLiteral(")-erreur, ping=") + QString::number(r.replies));
    dialogs.alert({QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address,
                   ui::Color::fromBgr(0x4080FF), 2000, ui::AlertPosition::BottomRight});
    return false;
}

void TfPrincipale::TimerPingTimer()
{
    if (!Ping(dm.WSocket1.address())) {
        LogMain(QStringLiteral("* plus de réponse du lecteur ip *"));
        dm.TimerPing.setEnabled(false);
    }
}

void TfPrincipale::WSocket1SessionConnected(const QString &address)
{
    JvLED4.setActive(true);
    dm.TimerPing.setEnabled(JvLED4.active() && cbPing.checked());
    JvLED4.setHint(QStringLiteral("Socket on ") + address + QStringLiteral(" connected"));
}

void TfPrincipale::WSocket1SessionClosed(const QString &address)
{
    JvLED4.setActive(false);
    dm.TimerPing.setEnabled(false);
    JvLED4.setHint(QStringLiteral("Socket on ") + address + QStringLiteral(" closed"));
}

void TfPrincipale::JvLED4Click()
{
    if (dm.WSocket1.isOpen())
        dm.WSocket1.close();
    QString proposed = SelectedReaderAddress();
    if (proposed.isEmpty())
        proposed = eAddrIpLect.text();
    if (ReaderNumber() == 0)
        eNumLect.setText(QStringLiteral("1"));
    const std::optional<QString> address =
        dialogs.inputQuery(QStringLiteral("Connexion"), QStringLiteral("Ip lecteur:"), proposed);
    if (!address)
        return;
    send.linkKind = LINK_IP;
    if (ConnectSocket(*address)) {
        if (cbSynchro.checked())
            Synchronise(ReaderNumber());
        if (!send.answerOk) {
            SendListageCommand();
            if (send.answerOk)
                Synchronise(ReaderNumber());
        }
    }
    if (send.answerOk)
        AddLinkReaderEntry(LINK_IP, QStringLiteral("V4/5 IP"), *address);
}

void TfPrincipale::cbIPClick()
{
    LogMain(QString());
    if (cbIP.checked()) {
        bDetect.click();
        btn1.setEnabled(true);
        btn2.setEnabled(true);
    } else {
        dm.WSocket1.close();
    }
}
