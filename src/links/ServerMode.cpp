// Server mode: the readers that connect to the tool by themselves on TCP port 8889. Each
// new reader is synchronised at once as reader 1; "Bips", "Gache" and "Carte ?" send to the
// reader that connected last. Everything a reader sends goes, as it came (raw bytes, never
// cut into lines) and in arrival order, to that connection's own receive path on this
// thread (the server's connection threads only move bytes): the peers of the server never
// reach the technician's links, their session or their commands (ServerClients.cpp).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTimer>

#include "links/LinksPanel.h"
#include "links/ServerClient.h"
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
    eTCPSrvAddress.setPlaceholder(QStringLiteral("toutes les adresses"));
    eTCPSrvAddress.setHint(QStringLiteral("adresse locale écoutée par le serveur (vide : toutes)"));
    eTCPSrvAddress.setShowHint(true);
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
    if (!s.start(port, &error, QHostAddress(server.address))) {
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
        eTCPSrvAddress.setEnabled(true);
        return false;
    }
    const QString address = eTCPSrvAddress.text().trimmed();
    if (!address.isEmpty() && QHostAddress(address).isNull()) {
        cbTCPSrv.setChecked(false);
        dialogs().error(QStringLiteral("Adresse d'écoute invalide : %1").arg(address));
        return false;
    }
    server.address = address.isEmpty() ? QString() : QHostAddress(address).toString();
    const ServerStart started = StartServer(server.port);
    if (!started.ok) {
        cbTCPSrv.setChecked(false);
        dialogs().error(started.reason);
    }
    // The address is that of the running server: changed only while it is stopped.
    eTCPSrvAddress.setEnabled(!started.ok);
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
    // The new reader, addressed as reader 1, is synchronised at once on its own session.
    // The greeting does not wait: its answer is handled when it comes.
    ServerClient &client = OpenClient(connection, peer);
    engine::Command e0;
    e0.reader = 1;
    e0.ins = 0xE0;
    client.greeting = WriteToClient(connection, e0);
}

void LinksPanel::IdTCPServer1Disconnect(int connection, const QString &peer)
{
    server.currentClient = -1;
    CloseClient(connection);
    LogDebug(QStringLiteral(">tcp disconnection from ") + peer);
}

void LinksPanel::IdTCPServer1Execute(int connection, const QByteArray &bytes)
{
    LogDebug(QStringLiteral(">tcp execute from ") + dm.IdTCPServer1.peerAddress(connection));
    const auto it = serverClients_.find(connection);
    if (it == serverClients_.end())
        return;
    // Kept alive while its bytes are parsed, even if it leaves meanwhile.
    const std::shared_ptr<ServerClient> client = it->second;
    client->path.parseIncoming(bytes);
}

void LinksPanel::IdTCPServer1Status(const QString &text)
{
    LogDebug(QStringLiteral(">tcp status: ") + text);
}

engine::Answer LinksPanel::SendToClient(int connection, const engine::Command &command)
{
    if (serverWaiting_)
        return {};
    serverAnswer_ = {};
    serverAnswered_ = false;
    serverPending_ = command;
    serverWaiting_ = true;
    serverWaitOn_ = connection;
    const auto done = qScopeGuard([this] {
        serverWaiting_ = false;
        serverWaitOn_ = -1;
    });
    if (!WriteToClient(connection, command)) {
        // The reader left meanwhile: nothing to wait for.
        LogDebug(QStringLiteral(">tcp : lecteur déconnecté, rien n'est envoyé"));
        return {};
    }

    // The answer comes from that connection's own receive path; wait for it at most
    // "timeout com". The send path's state is not touched: a command of the technician
    // may run meanwhile.
    QElapsedTimer clock;
    clock.start();
    while (!serverAnswered_) {
        const qint64 left = listageTimeout.value() - clock.elapsed();
        if (left <= 0)
            break;
        NestedWaitScope scope;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &LinksPanel::serverWaitEnded, &loop, &QEventLoop::quit);
        timer.start(int(left));
        if (loop.exec() != 0)
            break; // the application quits
    }
    const engine::Answer answer = serverAnswered_ ? serverAnswer_ : engine::Answer{};
    // What the window shows of the last answer, unless a command of the links waits.
    if (!send.busy)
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
    if (serverWaiting_) {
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
