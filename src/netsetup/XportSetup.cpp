// The Telnet setup of the module of an older IP reader ("Config Xport"): the connection to
// its setup port, the answers typed to its prompts, and the wait for its reboot on the new
// address, which ends with a Listage.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include "engine/LinkKind.h"
#include "netsetup/NetSetupPanel.h"
#include "netsetup/TelnetClient.h"
#include "platform/Delay.h"
#include "protocol/Conversions.h"
#include "protocol/Text.h"
#include "ui/Dialogs.h"

namespace netsetup {

namespace {

// Index of the fixed-addressing item in rgIP.
constexpr int kFixed = 1;
// "Change Setup:" in the dialogue table (from 0).
constexpr int kChangeSetupEntry = 1;
// Unmatched text kept for the next piece: a prompt split in two still matches.
constexpr int kCarry = 64;
const QString kAlertHeader = QStringLiteral("Configuration xport");

// The module's setup holds the lock from its start until the module is back (or given up).
const QString kXportJob = QStringLiteral("configuration xport");

} // namespace

bool NetSetupPanel::bWTelnetClick()
{
    if (JobRefused(kXportJob))
        return false;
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

    XportRequest request;
    request.current = current;
    request.network = cbNetWrk.checked();
    request.fixed = rgIP.itemIndex() == kFixed;
    request.newAddress = next;
    request.hostBits = state.xport.hostBits;
    // An empty baud means no serial part; StartModuleSetup derives the serial flag from it.
    request.baud = cbSerial.checked() ? cbBaudRate.text() : QString();
    request.telnetPort = state.telnetPort;
    bWTelnet.setEnabled(false);
    const engine::Verdict started = StartModuleSetup(request);
    if (!started.ok) {
        // The Telnet client's own error text is preferred over the verdict reason when it has one.
        dialogs().error(telnet_->errorString().isEmpty() ? started.reason : telnet_->errorString());
        gbLectIP.setCaption(QStringLiteral("Lecteur IP - configuration"));
        return false;
    }
    return true;
}

// The order of steps matters. The refusals come first and touch no state. Next the settings and
// result are reset, with the result address set to the current address. The job lock is taken
// before connecting and released again if the connection fails. xportRunning is set only once
// connected, so IdTelnetDataAvailable types nothing before that. Octets stay zero unless both
// network and fixed are requested.
engine::Verdict NetSetupPanel::StartModuleSetup(const XportRequest &request)
{
    if (state.xportRunning)
        return engine::Verdict::Failure(
            QStringLiteral("configuration xport : une configuration est déjà en cours"));
    if (!request.network && request.baud.isEmpty())
        return engine::Verdict::Failure(QStringLiteral("configuration xport : rien à configurer"));
    XportSettings &s = state.xport;
    s.network = request.network;
    s.fixed = request.fixed;
    s.octets = {};
    if (request.network && request.fixed)
        for (int i = 0; i < 4; ++i)
            s.octets[size_t(i)] = IpOctet(request.newAddress, i + 1);
    s.hostBits = request.hostBits;
    s.serial = !request.baud.isEmpty();
    if (s.serial)
        s.baud = request.baud;
    state.xportRequest = request;
    state.xportResult = {};
    state.xportResult.address = request.current;
    state.xportUnmatched.clear();
    state.telnetCarry.clear();

    telnet_->host = request.current;
    telnet_->port = request.telnetPort;
    if (!jobs().take(kXportJob))
        return engine::Verdict::Failure(QStringLiteral("configuration xport : ") + jobs().holder() +
                                        QStringLiteral(" en cours"));
    LogMain(QStringLiteral("Configuration telnet..."));
    LogDebug(QStringLiteral("Configuration telnet..."));
    gbLectIP.setCaption(QStringLiteral("Lecteur IP ") + request.current + QStringLiteral(", connexion..."));
    if (!telnet_->connectToModule()) {
        jobs().release(kXportJob);
        return engine::Verdict::Failure(
            QStringLiteral("configuration xport : connexion Telnet impossible à %1 : %2")
                .arg(request.current, telnet_->errorString()));
    }
    state.xportRunning = true;
    // The prompt wait starts here and is restarted by IdTelnetDataAvailable on each recognised
    // prompt.
    promptWait_.start(state.promptWaitMs);
    return engine::Verdict::Success();
}

// This is the blocking form of the setup. It spins nested event loops of at most 250 ms each until
// xportRunning clears, and a loop ends early on xportFinished. A failure to start returns a failed
// result that carries the current address. A quit request found between loops fails the setup;
// XportFailed then ends it through XportEnded, which ends the while loop.
XportResult NetSetupPanel::SetupModule(const XportRequest &request)
{
    const engine::Verdict started = StartModuleSetup(request);
    if (!started.ok) {
        XportResult failed;
        failed.address = request.current;
        failed.fail(started.reason);
        return failed;
    }
    while (state.xportRunning) {
        QEventLoop loop;
        connect(this, &NetSetupPanel::xportFinished, &loop, &QEventLoop::quit);
        // A request to quit is noticed here too.
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        if (state.xportRunning && QuitRequested())
            XportFailed(QStringLiteral("configuration xport interrompue"));
    }
    return state.xportResult;
}

// Each chunk is logged even after the setup ends. While it runs, the script sees the carried text
// plus the new chunk. Without a match, both the carry and the unmatched text keep only their last
// 64 characters, so a 100-character chunk leaves its final 64. A match clears both and restarts
// the prompt wait. It also updates the caption and marks the network or serial part done. Then it
// sends the answer one Latin-1 character at a time.
void NetSetupPanel::IdTelnetDataAvailable(const QByteArray &bytes)
{
    const QString text = TelnetScript::NormaliseChunk(bytes);
    // The module's text as it came, its control characters shown: a line break or an escape
    // sequence in it never reaches the log or a terminal as such.
    LogDebug(EscapeControls(text));
    if (!state.xportRunning)
        return; // the setup is over: nothing more is typed
    XportSettings &s = state.xport;
    const PromptAnswer a = state.script.Answer(state.telnetCarry + text, s);
    if (a.entry < 0) {
        state.telnetCarry = (state.telnetCarry + text).right(kCarry);
        state.xportUnmatched = (state.xportUnmatched + text).right(kCarry);
        return;
    }
    state.telnetCarry.clear();
    state.xportUnmatched.clear();
    // The module asked something of the table: it gets its time for the next question.
    promptWait_.start(state.promptWaitMs);
    if (!a.caption.isEmpty())
        gbLectIP.setCaption(a.caption);
    if (a.networkDone) {
        state.xportResult.networkDone = true;
        cbNetWrk.setChecked(false);
        cbNetWrk.setFontColor(ui::colors::Green);
    }
    if (a.serialDone) {
        state.xportResult.serialDone = true;
        cbSerial.setChecked(false);
        cbSerial.setFontColor(ui::colors::Green);
    }
    // "9" at "Change Setup:": save and exit, once every part asked for was typed.
    if (a.entry == kChangeSetupEntry && a.answer.startsWith(u'9'))
        state.xportResult.saved = true;
    eTelNet.setText(a.answer);
    LogDebug(QStringLiteral("<\"") + a.prompt + QStringLiteral("\" -> \"") + a.answer, true);
    for (QChar c : a.answer)
        telnet_->sendCh(char(c.toLatin1()));
}

// Three cases are told apart. First, settings were saved but the session stayed open. Second, text
// arrived that matched no prompt, and it is quoted. Third, the module simply went quiet.
void NetSetupPanel::PromptWaitTimeout()
{
    if (!state.xportRunning)
        return;
    const QString unmatched = state.xportUnmatched.simplified();
    if (state.xportResult.saved)
        XportFailed(QStringLiteral("configuration xport : le module n'a pas fermé la session Telnet après "
                                   "l'enregistrement"));
    else if (!unmatched.isEmpty())
        XportFailed(QStringLiteral("configuration xport : le module a posé une question inattendue (« %1 »), "
                                   "réglages non enregistrés")
                        .arg(EscapeControls(unmatched)));
    else
        XportFailed(QStringLiteral("configuration xport : le module ne répond plus dans le menu Telnet, "
                                   "réglages non enregistrés"));
}

// This is the common failure path. It stops the prompt wait, records and logs the reason, and
// drops the session if it is still connected. It then hides the manual Telnet controls, re-enables
// bWTelnet and ends the job.
void NetSetupPanel::XportFailed(const QString &reason)
{
    promptWait_.stop();
    state.xportResult.fail(reason);
    LogMain(reason);
    if (telnet_->connected())
        telnet_->disconnectFromModule();
    eTelNet.setVisible(false);
    bSendTelNet.setVisible(false);
    gbLectIP.setCaption(QStringLiteral("Lecteur IP - configuration"));
    bWTelnet.setEnabled(true);
    XportEnded();
}

// Every end of a setup, good or failed, comes here. The lock is released and SetupModule's wait is
// woken, with the reached flag as the signal's value.
void NetSetupPanel::XportEnded()
{
    state.xportRunning = false;
    jobs().release(kXportJob);
    emit xportFinished(state.xportResult.reached);
}

// Only a disconnection during a running setup goes further. If the module had not saved, the
// reason names the first missing part: the address before the baud, or else unsaved settings. Any
// unmatched text is appended. After a save, the job stays running and the lock stays held through
// the reboot wait started by TimerXport.
void NetSetupPanel::IdTelnet1Status(int status, const QString &text)
{
    LogDebug(QString::number(status) + u'*' + text, true);
    if (status == TelnetClient::Connected) {
        eTelNet.setVisible(true);
        bSendTelNet.setVisible(true);
        gbLectIP.setCaption(QStringLiteral("Lecteur IP [connecté...]"));
        return;
    }
    if (status != TelnetClient::Disconnected || !state.xportRunning)
        return;
    promptWait_.stop();
    if (!state.xportResult.saved) {
        // The session ended in the middle of the dialogue: nothing was saved.
        const XportRequest &r = state.xportRequest;
        QString missing;
        if (r.network && !state.xportResult.networkDone)
            missing = QStringLiteral("adresse non tapée");
        else if (!r.baud.isEmpty() && !state.xportResult.serialDone)
            missing = QStringLiteral("vitesse non tapée");
        else
            missing = QStringLiteral("réglages non enregistrés");
        QString reason = QStringLiteral("configuration xport : le module a coupé la session Telnet avant la "
                                        "fin du dialogue (%1)")
                             .arg(missing);
        const QString unmatched = state.xportUnmatched.simplified();
        if (!unmatched.isEmpty())
            reason += QStringLiteral(", après un texte inattendu : « %1 »").arg(unmatched);
        XportFailed(reason);
        return;
    }
    // The module saved its settings and restarts.
    Alert(kAlertHeader, QStringLiteral(" Attente reboot xport . . ."), 8000,
          ui::Color::rgb(0xBC, 0xED, 0xBC));
    Delay(500);
    eTelNet.setVisible(false);
    bSendTelNet.setVisible(false);
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    LogMain(QStringLiteral("Telnet terminé, attente reboot xport..."));
    LogDebug(QStringLiteral("-ARX attente reboot xport..."));
    const XportRequest &r = state.xportRequest;
    const QString current = r.current;
    // Only a fixed network address changes where the module is looked for; otherwise the result
    // keeps the current address.
    const QString next = r.network && r.fixed ? r.newAddress : QStringLiteral("0.0.0.0");
    if (next != QLatin1String("0.0.0.0")) {
        state.xportResult.address = next;
        // The new address is passed to the modules, the port and the fixed-IP field only when a
        // reader with a link is selected.
        if (selection().SelectedReaderLink() != LINK_NONE) {
            modules().ReaderAddressChanged(current, next);
            port().showReaderAddress(next);
            eIPfixe.setText(next);
        }
    }
    eAddrIPNew.setText(QStringLiteral("0.0.0.0"));
    TimerXport.setEnabled(true);
}

void NetSetupPanel::IdTelnet1TelnetCommand(int code)
{
    LogDebug(u'#' + QString::number(code), true);
}

// Disables TimerXport so that the reboot wait runs once per tick that gets here.
void NetSetupPanel::TimerXportTimer()
{
    TimerXport.setEnabled(false);
    RebootXportWaiting();
}

// Within rebootWindowMs, each attempt needs both a ping answer and a socket that is already
// connected or can be opened. A failed attempt closes the socket and waits rebootRetryMs, and a
// false return from Delay ends the wait early. With a 30000 ms window and 5000 ms retries, that
// gives at most six attempts. A Listage runs whether or not the module was reached, and only then
// is the result settled.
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
    // An empty result address falls back to the port's reader address.
    if (state.xportResult.address.isEmpty())
        state.xportResult.address = port().readerAddress();
    const QString address = state.xportResult.address;
    while (clock.elapsed() < state.rebootWindowMs) {
        if (port().Ping(address) && (port().IpSocketConnectedTo(address) || port().ConnectSocket(address))) {
            LogDebug(QStringLiteral("-ARX connecté, listage..."));
            state.rebootReached = true;
            break;
        }
        LogDebug(QStringLiteral("-ARX pas de réponse, attente..."));
        port().CloseIpSocket();
        if (!Delay(state.rebootRetryMs))
            break;
    }
    modules().Listage();
    gbLectIP.setCaption(QStringLiteral("Lecteur IP [terminé.]"));
    LogDebug(QStringLiteral("-Configuration xport terminée."));
    LogMain(QStringLiteral("Configuration xport terminée."));
    Alert(kAlertHeader, QStringLiteral("Terminé ."), 2000, ui::colors::Green);
    bWTelnet.setEnabled(true);
    state.xportResult.reached = state.rebootReached;
    if (state.rebootReached)
        state.xportResult.succeed();
    else
        state.xportResult.fail(
            QStringLiteral("configuration xport : le module ne répond pas à %1 après son redémarrage")
                .arg(address));
    XportEnded();
}

// Text without a carriage return gets one appended, and another is always sent after the text.
// Typing "9" therefore sends "9\r\r".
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

// Checks the serial box and calls bWTelnetClick only if that button is enabled, ignoring its
// result. On exit the guard re-enables this button and hides it.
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
        bWTelnetClick();
}

} // namespace netsetup
