/*
 * Serves the fleet's USB readers over a local socket using the HID bridge messages. addReader
 * hooks a reader's arrival, removal and input signals. Each client connection gets a byte buffer,
 * from which whole messages are taken and handled (open, close, write), and a set of opened device
 * paths that decides who receives input reports. Arrivals and removals go to every client.
 */
#include "sim/host/HidBridgeServer.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include "protocol/HidBridgeProtocol.h"
#include "sim/host/ReaderHost.h"

namespace sim {

HidBridgeServer::HidBridgeServer(QObject *parent) : QObject(parent) {}

// Socket signals are connected to lambdas that capture this; cutting them keeps a late readyRead
// or disconnected from reaching a destroyed server.
HidBridgeServer::~HidBridgeServer()
{
    for (auto &[socket, client] : clients_)
        socket->disconnect(this);
}

bool HidBridgeServer::listen(const QString &name, QString *error)
{
    // Clears a leftover server of the same name, such as a stale socket file on Unix, which would
    // otherwise make listen fail.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    if (!server_->listen(name)) {
        if (error)
            *error = QStringLiteral("usb bridge %1: %2").arg(name, server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &HidBridgeServer::onNewConnection);
    return true;
}

QString HidBridgeServer::fullServerName() const
{
    return server_ ? server_->fullServerName() : QString();
}

void HidBridgeServer::addReader(ReaderHost *host)
{
    hosts_.push_back(host);
    connect(host, &ReaderHost::usbArrived, this, &HidBridgeServer::onArrived);
    connect(host, &ReaderHost::usbRemoved, this, &HidBridgeServer::onRemoved);
    connect(host, &ReaderHost::usbInput, this, &HidBridgeServer::onInput);
}

ReaderHost *HidBridgeServer::hostFor(const QString &path) const
{
    // Only plugged devices match, so a path from before a restart or unplug finds nothing.
    for (ReaderHost *h : hosts_)
        if (h->usbPlugged() && h->usbInfo().path == path)
            return h;
    return nullptr;
}

void HidBridgeServer::onNewConnection()
{
    while (QLocalSocket *s = server_->nextPendingConnection()) {
        clients_[s] = Client();
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] { onDisconnected(s); });
        // A new client first learns of every device already plugged in.
        for (ReaderHost *h : hosts_)
            if (h->usbPlugged())
                s->write(HidBridge::message(
                    HidBridge::kArrived, QJsonDocument(h->usbInfo().json()).toJson(QJsonDocument::Compact)));
    }
}

void HidBridgeServer::onDisconnected(QLocalSocket *socket)
{
    clients_.erase(socket);
    socket->deleteLater();
}

void HidBridgeServer::onReadyRead(QLocalSocket *socket)
{
    auto it = clients_.find(socket);
    if (it == clients_.end())
        return;
    it->second.buffer.append(socket->readAll());
    for (;;) {
        bool tooLong = false;
        // takeMessage removes one whole message from the buffer, or returns nothing when more
        // bytes are needed; an oversized message drops the client outright.
        const auto m = HidBridge::takeMessage(it->second.buffer, &tooLong);
        if (tooLong) {
            clients_.erase(it);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!m)
            break;
        handle(socket, m->type, m->payload);
        // The entry is looked up again after handle, and reading stops if the client is gone.
        it = clients_.find(socket);
        if (it == clients_.end())
            return;
    }
}

void HidBridgeServer::handle(QLocalSocket *socket, char type, const QByteArray &payload)
{
    Client &client = clients_[socket];
    switch (type) {
    case HidBridge::kOpen:
        // Opening is accepted only for the path of a plugged device; other paths are ignored
        // without a reply.
        if (hostFor(QString::fromUtf8(payload)))
            client.open.insert(QString::fromUtf8(payload));
        break;
    case HidBridge::kClose:
        client.open.erase(QString::fromUtf8(payload));
        break;
    case HidBridge::kWrite: {
        const auto [path, report] = HidBridge::splitPath(payload);
        if (ReaderHost *h = hostFor(QString::fromUtf8(path)))
            h->usbReport(report);
        break;
    }
    default:
        break; // unknown messages are ignored
    }
}

void HidBridgeServer::onArrived(const UsbDeviceInfo &info)
{
    const QByteArray m =
        HidBridge::message(HidBridge::kArrived, QJsonDocument(info.json()).toJson(QJsonDocument::Compact));
    for (auto &[socket, client] : clients_)
        socket->write(m);
}

void HidBridgeServer::onRemoved(const QString &path)
{
    const QByteArray m = HidBridge::message(HidBridge::kRemoved, path.toUtf8());
    for (auto &[socket, client] : clients_) {
        // Every client loses the path, so a device coming back under a new path has to be opened
        // again.
        client.open.erase(path);
        socket->write(m);
    }
}

void HidBridgeServer::onInput(const QString &path, const QByteArray &payload)
{
    const QByteArray m = HidBridge::message(HidBridge::kInput, HidBridge::withPath(path.toUtf8(), payload));
    for (auto &[socket, client] : clients_)
        if (client.open.count(path))
            socket->write(m);
}

} // namespace sim
