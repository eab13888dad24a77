// The connections of the server, each with its own receive path: what a peer sends is made
// into frames with that connection's own buffer and protection session, and handled here
// only. It never reaches the technician's send path (its wait, its answer), the links'
// session values, the reader number of the window or the response dispatcher; a card event
// is answered on the connection it came from, and never runs the playlist.
#include "engine/ReaderActions.h"
#include "links/LinksPanel.h"
#include "links/ServerClient.h"
#include "links/Tdm01.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"
#include "ui/KeyedAlerts.h"

namespace links {

namespace {

quint8 FrameStatus(const QByteArray &frame)
{
    const int len = quint8(frame.at(3));
    return frame.size() > 4 + len ? quint8(frame.at(4 + len)) : 0;
}

} // namespace

ServerClient *LinksPanel::ClientOf(int connection) const
{
    const auto it = serverClients_.find(connection);
    return it == serverClients_.end() ? nullptr : it->second.get();
}

ServerClient &LinksPanel::OpenClient(int connection, const QString &peer)
{
    auto client = std::make_shared<ServerClient>();
    client->connection = connection;
    client->peer = peer;
    ReceivePath &path = client->path;
    // The window's log and protection switches, read afresh for every piece.
    path.setSwitchSource([this] {
        return ReceiveSwitches{cbLogDev2.checked(), cbLogDev.checked(), cbLogDbg.checked(),
                               cbSynchro.checked()};
    });
    connect(&path, &ReceivePath::debugLine, this, [this](const QString &line) { LogDebug(line); });
    connect(&path, &ReceivePath::frameQueued, this, [this, connection](const QByteArray &frame) {
        // Handled here: the connection's queue only passes frames on.
        if (ServerClient *c = ClientOf(connection))
            c->path.clearQueue();
        ClientFrame(connection, frame);
    });
    connect(&path, &ReceivePath::frameDropped, this,
            [this, connection](quint8 status) { ClientFrameDropped(connection, status); });
    connect(&path, &ReceivePath::sessionLost, this, [this, peer] {
        // The connection's own session: the links' one and their resynchronisation are not
        // concerned.
        LogDebug(QStringLiteral(">tcp %1 : session de protection perdue").arg(peer));
    });
    serverClients_[connection] = client;
    return *client;
}

void LinksPanel::CloseClient(int connection)
{
    const auto it = serverClients_.find(connection);
    if (it == serverClients_.end())
        return;
    // Kept alive until the end of this call: its path may be the one being parsed.
    const std::shared_ptr<ServerClient> client = it->second;
    serverClients_.erase(it);
    client->path.disconnect(this);
    if (serverWaiting_ && serverWaitOn_ == connection)
        EndServerWait({});
}

QByteArray LinksPanel::serverBuffer(int connection) const
{
    const ServerClient *c = ClientOf(connection);
    return c ? c->path.buffer() : QByteArray();
}

quint16 LinksPanel::serverSession(int connection) const
{
    const ServerClient *c = ClientOf(connection);
    return c ? c->path.rx() : 0;
}

void LinksPanel::EndServerWait(const engine::Answer &answer)
{
    serverAnswer_ = answer;
    serverAnswered_ = true;
    serverWaiting_ = false;
    emit serverWaitEnded();
}

bool LinksPanel::WriteToClient(int connection, const engine::Command &command)
{
    ServerClient *client = ClientOf(connection);
    if (!client)
        return false;
    // Protected with the connection's own session value.
    quint16 session = client->path.rx();
    const OutgoingFrame out = BuildOutgoingFrame(command, session);
    client->path.setRx(session);
    if (out.frame.isEmpty()) {
        LogDebug(ColonHexLine(u"erreur envoi (", out.shownPlain) + u')');
        return false;
    }
    if (cbLogDev2.checked())
        LogDebug(ColonHexLine(u">> ", out.shownFrame));
    // The readers read the frame as one line.
    return dm.IdTCPServer1.write(connection, out.frame + QByteArrayLiteral("\r\n"));
}

void LinksPanel::ClientFrame(int connection, const QByteArray &frame)
{
    emit serverFrameQueued(connection, frame);
    ServerClient *client = ClientOf(connection);
    if (!client || frame.size() < 6)
        return;
    // The answer to the server's own command, from the connection it went to.
    if (serverWaiting_ && serverWaitOn_ == connection && engine::Answers(frame, serverPending_)) {
        EndServerWait(engine::AnswerFrom(frame));
        return;
    }
    const quint8 ins = quint8(frame.at(2));
    const quint8 status = FrameStatus(frame);
    const bool ok = status >= 0x90 && status <= 0x9F;
    switch (ins) {
    case 0xE0:
        // The answer to the greeting: this connection's session, nobody else's.
        client->greeting = false;
        if (ok)
            LogDebug(QStringLiteral("-Synchro OK"));
        else
            LogDebug(QStringLiteral("-Erreur synchro (") + StatusMessage(status) + QStringLiteral(") : ") +
                     client->peer);
        break;
    case 0x16:
        ClientCardEvent(connection, frame);
        break;
    case 0x1B:
    case 0x1C:
        if (ok)
            ClientCardEvent(connection, frame);
        break;
    case 0x17:
        LogMain(QStringLiteral("retrait carte"));
        LogDebug(QStringLiteral("-retrait carte"));
        ClientAlert(*client, QStringLiteral("retrait carte"), QString(), true);
        break;
    case 0x18: {
        const QByteArray data = frame.mid(4, quint8(frame.at(3)));
        for (int sense = 1; sense <= 2 && sense <= data.size(); ++sense) {
            const int count = quint8(data.at(sense - 1));
            if (count == 0)
                continue;
            LogMain(QStringLiteral("FMI sens %1 :%2x").arg(sense).arg(count));
            LogDebug(QStringLiteral("-fmi sens %1 :%2x").arg(sense).arg(count));
        }
        break;
    }
    default:
        // Logged as it came; nothing else acts on it.
        break;
    }
}

void LinksPanel::ClientFrameDropped(int connection, quint8 status)
{
    // A frame that cannot be read ends only the server's own command, and only when it came
    // from the connection that command went to.
    if (!serverWaiting_ || serverWaitOn_ != connection)
        return;
    engine::Answer failed;
    failed.status = status;
    EndServerWait(failed);
}

void LinksPanel::ClientCardEvent(int connection, const QByteArray &frame)
{
    ServerClient *client = ClientOf(connection);
    if (!client)
        return;
    const quint8 reader = quint8(frame.at(1));
    const quint8 status = FrameStatus(frame);
    const QByteArray data = frame.mid(4, quint8(frame.at(3)));
    LogMain(QStringLiteral("->tcp %1 : insertion carte, lecteur %2 (statut $%3)")
                .arg(client->peer)
                .arg(int(reader))
                .arg(HexByte(status)));
    if (!data.isEmpty())
        LogDebug(QStringLiteral("-tcp %1 : carte %2").arg(client->peer, BytesToColonHex(data)));
    ClientAlert(*client, QStringLiteral("insertion carte"),
                QStringLiteral("lecteur %1 - %2").arg(int(reader)).arg(client->peer), false);

    // The answer to the passage goes back on this connection, to the reader that sent the
    // event; the playlist is the technician's, for the links' reader: not run for a peer.
    const engine::PassageChoice choice = actions_->passageChoice();
    engine::Command strike;
    strike.reader = reader;
    strike.ins = 0x34;
    strike.p2 = server.strikeTime;
    switch (choice) {
    case engine::PassageChoice::None:
        return;
    case engine::PassageChoice::Playlist:
        LogDebug(
            QStringLiteral("-tcp %1 : playlist non lancée pour un lecteur du serveur").arg(client->peer));
        return;
    case engine::PassageChoice::Granted:
    case engine::PassageChoice::GrantedDisplay:
        strike.p1 = 0;
        break;
    case engine::PassageChoice::Refused:
    case engine::PassageChoice::RefusedDisplay:
        strike.p1 = 1;
        break;
    }
    if (!WriteToClient(connection, strike))
        LogDebug(QStringLiteral(">tcp : lecteur déconnecté, rien n'est envoyé"));
}

void LinksPanel::ClientAlert(ServerClient &client, const QString &header, const QString &text, bool removal)
{
    // One alert window per reader, updated in place by its later events: a peer that floods
    // events does not cover the screen with windows.
    const int ms = removal ? 1000 : 2000;
    const ui::DesktopAlert alert{header, text, removal ? ui::colors::Yellow : ui::colors::Green, ms,
                                 ui::AlertPosition::BottomRight};
    if (auto *keyed = dynamic_cast<ui::KeyedAlerts *>(&dialogs())) {
        keyed->updateAlert(QStringLiteral("tcp %1").arg(client.connection), alert);
        return;
    }
    // Dialogs that cannot update an alert: the events that come while it shows open no other.
    const qint64 now = Chrono();
    if (now < client.alertUntil)
        return;
    client.alertUntil = now + ms;
    dialogs().alert(alert);
}

} // namespace links
