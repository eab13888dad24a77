// The Telnet setup of the module of an older IP reader ("Config Xport"): the connection to
// its setup port, the answers typed to its prompts, and the wait for its reboot on the new
// address, which ends with a Listage.
#include <QElapsedTimer>
#include <QScopeGuard>

#include "engine/LinkKind.h"
#include "netsetup/NetSetupPanel.h"
#include "netsetup/TelnetClient.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace netsetup {

namespace {

constexpr int kFixed = 1;
// Unmatched text kept for the next piece: a prompt split in two still matches.
constexpr int kCarry = 64;
const QString kAlertHeader = QStringLiteral("Configuration xport");

} // namespace

bool NetSetupPanel::bWTelnetClick()
{
    const QString current = port().readerAddress();
    const QString next = eAddrIPNew.text();
    if (IpOctet(next, 1) == IpOctet(current, 1) && IpOctet(next, 3) != IpOctet(current, 3) &&
        dialogs().warning(QStringLiteral("les adresses ip en semblent pas correspondre, continuer ?"),
                          ui::DialogButton::Ok | ui::DialogButton::Cancel) != ui::DialogButton::Ok)
        return false;
    if (!cbNetWrk.checked() && !cbSerial.checked())
        return false;
    if (rgIP.itemIndex() == kFixed && port().Ping(next) &&
        dialogs().warning(QStringLiteral("un materiel répond déjà sur cet ip, continuer ?"),
                          ui::DialogButton::Ok | ui::DialogButton::Cancel) != ui::DialogButton::Ok)
        return false;

    bWTelnet.setEnabled(false);
    telnet_->host = current;
    telnet_->port = state.telnetPort;
    state.telnetCarry.clear();
    LogMain(QStringLiteral("Configuration telnet..."));
    LogDebug(QStringLiteral("Configuration telnet..."));
    gbLectIP.setCaption(QStringLiteral("Lecteur IP ") + current + QStringLiteral(", connexion..."));
    if (!telnet_->connectToModule()) {
        dialogs().error(telnet_->errorString());
        gbLectIP.setCaption(QStringLiteral("Lecteur IP - configuration"));
        return false;
    }
    return true;
}

void NetSetupPanel::IdTelnetDataAvailable(const QByteArray &bytes)
{
    const QString text = TelnetScript::NormaliseChunk(bytes);
    LogDebug(text);
    XportSettings &s = state.xport;
    s.network = cbNetWrk.checked();
    s.serial = cbSerial.checked();
    s.fixed = rgIP.itemIndex() == kFixed;
    s.baud = cbBaudRate.text();
    const PromptAnswer a = state.script.Answer(state.telnetCarry + text, s);
    if (a.entry < 0) {
        state.telnetCarry = (state.telnetCarry + text).right(kCarry);
        return;
    }
    state.telnetCarry.clear();
    if (!a.caption.isEmpty())
        gbLectIP.setCaption(a.caption);
    if (a.networkDone) {
        cbNetWrk.setChecked(false);
        cbNetWrk.setFontColor(ui::colors::Green);
    }
    if (a.serialDone) {
        cbSerial.setChecked(false);
        cbSerial.setFontColor(ui::colors::Green);
    }
    eTelNet.setText(a.answer);
    LogDebug(QStringLiteral("<\"") + a.prompt + QStringLiteral("\" -> \"") + a.answer, true);
    for (QChar c : a.answer)
        telnet_->sendCh(char(c.toLatin1()));
}

void NetSetupPanel::IdTelnet1Status(int status, const QString &text)
{
    LogDebug(QString::number(status) + u'*' + text, true);
    if (status == TelnetClient::Connected) {
        eTelNet.setVisible(true);
        bSendTelNet.setVisible(true);
        gbLectIP.setCaption(QStringLiteral("Lecteur IP [connecté...]"));
        return;
    }
    if (status != TelnetClient::Disconnected)
        return;
    // The module saved its settings and restarts.
    Alert(kAlertHeader, QStringLiteral(" Attente reboot xport . . ."), 8000,
          ui::Color::rgb(0xBC, 0xED, 0xBC));
    Delay(500);
    eTelNet.setVisible(false);
    bSendTelNet.setVisible(false);
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    LogMain(QStringLiteral("Telnet terminé, attente reboot xport..."));
    LogDebug(QStringLiteral("-ARX attente reboot xport..."));
    const QString current = port().readerAddress();
    const QString next = eAddrIPNew.text();
    if (selection().SelectedReaderLink() != LINK_NONE && next != QLatin1String("0.0.0.0")) {
        modules().ReaderAddressChanged(current, next);
        port().showReaderAddress(next);
        eIPfixe.setText(next);
    }
    eAddrIPNew.setText(QStringLiteral("0.0.0.0"));
    TimerXport.setEnabled(true);
}

void NetSetupPanel::IdTelnet1TelnetCommand(int code)
{
    LogDebug(u'#' + QString::number(code), true);
}

void NetSetupPanel::TimerXportTimer()
{
    TimerXport.setEnabled(false);
    RebootXportWaiting();
}

void NetSetupPanel::RebootXportWaiting()
{
    LogDebug(QStringLiteral(">>RebootXportWaiting"));
    port().StopPingSupervision();
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [terminé, reboot...]"));
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [listage...]"));
    Alert(kAlertHeader, QStringLiteral("Listage . . ."), 5000, ui::Color::rgb(0xFF, 0x80, 0x40));
    LogDebug(QStringLiteral("-ARX recherche et listage..."));
    QElapsedTimer clock;
    clock.start();
    state.rebootReached = false;
    while (clock.elapsed() < state.rebootWindowMs) {
        const QString address = port().readerAddress();
        if (port().Ping(address) && (port().IpSocketConnected() || port().ConnectSocket(address))) {
            LogDebug(QStringLiteral("-ARX connecté, listage..."));
            state.rebootReached = true;
            break;
        }
        LogDebug(QStringLiteral("-ARX pas de réponse, attente..."));
        port().CloseIpSocket();
        if (!Delay(state.rebootRetryMs))
            return;
    }
    modules().Listage();
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    LogDebug(QStringLiteral("-Configuration xport terminée."));
    LogMain(QStringLiteral("Configuration xport terminée."));
    Alert(kAlertHeader, QStringLiteral("Terminé ."), 2000, ui::colors::Green);
    bWTelnet.setEnabled(true);
    emit xportFinished(state.rebootReached);
}

void NetSetupPanel::bSendTelNetClick()
{
    if (!telnet_->connected())
        return;
    QString text = eTelNet.text();
    if (!text.contains(u'\r'))
        text += u'\r';
    for (QChar c : text)
        telnet_->sendCh(char(c.toLatin1()));
    telnet_->sendCh('\r');
}

void NetSetupPanel::bProgXportClick()
{
    bProgXport.setEnabled(false);
    const auto restore = qScopeGuard([this] {
        bProgXport.setEnabled(true);
        bProgXport.setVisible(false);
    });
    cbSerial.setChecked(true);
    Delay(50);
    if (bWTelnet.enabled())
        bWTelnet.click();
}

} // namespace netsetup
