// Server mode: the readers that connect to the tool by themselves on TCP port 8889. Each
// new reader is synchronised at once as reader 1; "Bips", "Gache" and "Carte ?" send to the
// reader that connected last. Everything a reader sends goes to the receive path as it
// came (raw bytes, never cut into lines), in arrival order, on this thread (the server's
// connection threads only move bytes), each connection with its own partial frame.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace links {

void LinksPanel::CreateServerForm()
{
    TcpServer &s = dm.IdTCPServer1;
    connect(&s, &TcpServer::clientConnected, this, &LinksPanel::IdTCPServer1Connect);
    connect(&s, &TcpServer::clientDisconnected, this, &LinksPanel::IdTCPServer1Disconnect);
    connect(&s, &TcpServer::received, this, &LinksPanel::IdTCPServer1Execute);
    connect(&s, &TcpServer::status, this, &LinksPanel::IdTCPServer1Status);
    connect(&cbTCPSrv, &ui::Control::clicked, this, [this] { cbTCPSrvClick(); });
    connect(&btnTCPBip, &ui::Control::clicked, this, [this] { btnTCPBipClick(); });
    connect(&btnTCPGache, &ui::Control::clicked, this, [this] { btnTCPGacheClick(); });
    connect(&btnTCPInfoCarte, &ui::Control::clicked, this, [this] { btnTCPInfoCarteClick(); });
    connect(&events(), &engine::Events::strikeChosen, this, [this](quint8 p1, quint8 time) {
        server.strikeP1 = p1;
        server.strikeTime = time;
    });
}

bool LinksPanel::cbTCPSrvClick()
{
    TcpServer &s = dm.IdTCPServer1;
    bool running = false;
    if (cbTCPSrv.checked()) {
        QString error;
        running = s.start(server.port, &error);
        if (!running) {
            cbTCPSrv.setChecked(false);
            LogDebug(QStringLiteral(">tcp status: ") + error);
            dialogs().error(error);
        }
    } else {
        dm.StopTcpServer();
    }
    // Every piece received is logged while the server runs.
    cbLogDev2.setChecked(running);
    return running;
}

bool LinksPanel::ServerHasClients() const
{
    return dm.IdTCPServer1.active() && dm.IdTCPServer1.clientCount() > 0;
}

void LinksPanel::IdTCPServer1Connect(int connection, const QString &peer)
{
    server.currentClient = connection;
    LogDebug(QStringLiteral(">tcp connection from ") + peer);
    // The new reader, addressed as reader 1, is synchronised at once (after the command
    // that waits, if any).
    server.greetings.append(connection);
    GreetNewClients();
}

void LinksPanel::GreetNewClients()
{
    while (!server.greetings.isEmpty() && !send.busy) {
        const int connection = server.greetings.takeFirst();
        if (dm.IdTCPServer1.peerAddress(connection).isEmpty())
            continue; // gone before its turn
        engine::Command e0;
        e0.reader = 1;
        e0.ins = 0xE0;
        SendToClient(connection, e0);
    }
}

void LinksPanel::IdTCPServer1Disconnect(int connection, const QString &peer)
{
    server.currentClient = -1;
    server.greetings.removeAll(connection);
    dm.receivePath.forgetSource(connection);
    LogDebug(QStringLiteral(">tcp disconnection from ") + peer);
}

void LinksPanel::IdTCPServer1Execute(int connection, const QByteArray &bytes)
{
    LogDebug(QStringLiteral(">tcp execute from ") + dm.IdTCPServer1.peerAddress(connection));
    // Each connection has its own partial frame: the bytes of two readers never mix.
    dm.receivePath.parseIncomingFrom(bytes, connection);
}

void LinksPanel::IdTCPServer1Status(const QString &text)
{
    LogDebug(QStringLiteral(">tcp status: ") + text);
}

engine::Answer LinksPanel::SendToClient(int connection, const engine::Command &command)
{
    if (send.busy)
        return {};
    quint16 session = dm.receivePath.rx();
    const OutgoingFrame out = BuildOutgoingFrame(command, session);
    dm.receivePath.setRx(session);
    if (out.frame.isEmpty()) {
        LogDebug(ColonHexLine(u"erreur envoi (", out.shownPlain) + u')');
        return {};
    }
    if (cbLogDev2.checked())
        LogDebug(ColonHexLine(u">> ", out.frame));

    dm.TimerTimeOut.setEnabled(true);
    lastAnswer_ = {};
    send.udpMode = false;
    dm.receivePath.setLastStatus(0);
    send.answerReceived = false;
    send.busy = true;
    pending_ = command;
    waiting_ = true;
    // Connections that came meanwhile are greeted afterwards.
    const auto greetLater = qScopeGuard([this] {
        if (!server.greetings.isEmpty())
            QTimer::singleShot(0, this, &LinksPanel::GreetNewClients);
    });
    // The readers read the frame as one line.
    if (!dm.IdTCPServer1.write(connection, out.frame + QByteArrayLiteral("\r\n"))) {
        // The reader left meanwhile: nothing to wait for.
        dm.TimerTimeOut.setEnabled(false);
        waiting_ = false;
        send.busy = false;
        LogDebug(QStringLiteral(">tcp : lecteur déconnecté, rien n'est envoyé"));
        return lastAnswer_;
    }

    // The answer comes through the receive path; wait for it at most "timeout com".
    QElapsedTimer clock;
    clock.start();
    while (!send.answerReceived) {
        const qint64 left = listageTimeout.value() - clock.elapsed();
        if (left <= 0)
            break;
        NestedWaitScope scope;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&dm, &Tdm01::answerReceivedSet, &loop, &QEventLoop::quit);
        timer.start(int(left));
        if (loop.exec() != 0)
            break; // the application quits
    }
    const engine::Answer answer = lastAnswer_;
    waiting_ = false;
    send.busy = false;
    if (!router().firmwareTransfer() && dm.receivePath.hasFrames())
        router().DispatchAnswers();
    lastAnswer_ = answer;
    return answer;
}

bool LinksPanel::btnTCPBipClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPBip.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPBip.setEnabled(true); });
    engine::Command c;
    c.reader = ReaderNumber();
    c.ins = 0x37;
    c.p2 = 0x02;
    return SendToClient(server.currentClient, c).ok;
}

bool LinksPanel::btnTCPGacheClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPGache.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPGache.setEnabled(true); });
    engine::Command c;
    c.reader = ReaderNumber();
    c.ins = 0x34;
    c.p1 = server.strikeP1;
    c.p2 = server.strikeTime;
    return SendToClient(server.currentClient, c).ok;
}

bool LinksPanel::btnTCPInfoCarteClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPInfoCarte.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPInfoCarte.setEnabled(true); });
    engine::Command c;
    c.reader = ReaderNumber();
    c.ins = 0x64;
    return SendToClient(server.currentClient, c).ok;
}

} // namespace links
