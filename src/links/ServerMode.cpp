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
#include "protocol/Tables.h"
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

LinksPanel::ServerStart LinksPanel::StartServer(quint16 port)
{
    ServerStart result;
    QString error;
    TcpServer &s = dm.IdTCPServer1;
    server.port = port;
    if (!s.start(port, &error)) {
        LogDebug(QStringLiteral(">tcp status: ") + error);
        result.fail(QStringLiteral("le port %1 n'est pas disponible : %2").arg(port).arg(error));
    } else {
        result.port = s.port();
        result.succeed();
    }
    // Every piece received is logged while the server runs.
    cbLogDev2.setChecked(result.ok);
    return result;
}

void LinksPanel::StopServer()
{
    dm.StopTcpServer();
    cbLogDev2.setChecked(false);
}

bool LinksPanel::cbTCPSrvClick()
{
    if (!cbTCPSrv.checked()) {
        StopServer();
        return false;
    }
    const ServerStart started = StartServer(server.port);
    if (!started.ok) {
        cbTCPSrv.setChecked(false);
        dialogs().error(started.reason);
    }
    return started.ok;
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
    // A command sent to one reader is answered by that reader only: the frames of another
    // connection are queued and dispatched, never taken for its answer.
    const bool other = waiting_ && serverWaitOn_ >= 0 && connection != serverWaitOn_;
    if (other)
        waiting_ = false;
    // Each connection has its own partial frame: the bytes of two readers never mix.
    dm.receivePath.parseIncomingFrom(bytes, connection);
    if (other)
        waiting_ = true;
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
    serverWaitOn_ = connection;
    // Connections that came meanwhile are greeted afterwards.
    const auto greetLater = qScopeGuard([this] {
        serverWaitOn_ = -1;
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

LinksPanel::ServerReply LinksPanel::SendToCurrentClient(ServerCommand which)
{
    ServerReply reply;
    engine::Command c;
    c.reader = ReaderNumber();
    QString name;
    switch (which) {
    case ServerCommand::Beep:
        c.ins = 0x37;
        c.p2 = 0x02;
        name = QStringLiteral("les bips");
        break;
    case ServerCommand::Strike:
        c.ins = 0x34;
        c.p1 = server.strikeP1;
        c.p2 = server.strikeTime;
        name = QStringLiteral("la gache");
        break;
    case ServerCommand::CardQuery:
        c.ins = 0x64;
        name = QStringLiteral("la carte présente");
        break;
    }
    if (!ServerHasClients() || server.currentClient < 0) {
        reply.fail(QStringLiteral("%1 : aucun lecteur connecté au serveur").arg(name));
        return reply;
    }
    if (send.busy) {
        reply.fail(QStringLiteral("%1 : une commande attend déjà sa réponse").arg(name));
        return reply;
    }
    reply.sent = true;
    reply.answer = SendToClient(server.currentClient, c);
    const engine::Answer &a = reply.answer;
    if (a.ok)
        reply.succeed();
    else if (!a.received && a.status == 0)
        reply.fail(QStringLiteral("%1 : pas de réponse du lecteur %2").arg(name).arg(c.reader));
    else
        reply.fail(QStringLiteral("%1 : le lecteur %2 a répondu par une erreur : %3 (statut $%4)")
                       .arg(name)
                       .arg(c.reader)
                       .arg(StatusMessage(a.status), HexByte(a.status)));
    return reply;
}

bool LinksPanel::btnTCPBipClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPBip.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPBip.setEnabled(true); });
    return SendToCurrentClient(ServerCommand::Beep).ok;
}

bool LinksPanel::btnTCPGacheClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPGache.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPGache.setEnabled(true); });
    return SendToCurrentClient(ServerCommand::Strike).ok;
}

bool LinksPanel::btnTCPInfoCarteClick()
{
    if (!ServerHasClients() || server.currentClient < 0)
        return false;
    btnTCPInfoCarte.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnTCPInfoCarte.setEnabled(true); });
    return SendToCurrentClient(ServerCommand::CardQuery).ok;
}

} // namespace links
