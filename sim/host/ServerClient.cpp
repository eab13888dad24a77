/*
 * Connects a reader out to a server and carries its frame link over that TCP connection. connectTo
 * binds the socket to the host's address and starts connecting. onConnected then builds an
 * OutputQueue that writes to the socket and attaches it to the host as a Tcp link, and onReadyRead
 * hands each received piece to the host under that link number. close undoes all three (link,
 * queue and socket) and is reached from the destructor, a disconnect, a connection error or the
 * queue itself.
 */
#include "sim/host/ServerClient.h"

#include <QTcpSocket>

#include "sim/host/OutputQueue.h"
#include "sim/host/ReaderHost.h"

namespace sim {

ServerClient::ServerClient(ReaderHost *host) : QObject(host), host_(host) {}

ServerClient::~ServerClient()
{
    close();
}

void ServerClient::connectTo(const QHostAddress &server, quint16 port)
{
    close();
    auto *s = new QTcpSocket(this);
    socket_ = s;
    // From the reader's own address, as a reader on the network would come.
    s->bind(host_->address(), 0);
    connect(s, &QTcpSocket::connected, this, &ServerClient::onConnected);
    connect(s, &QTcpSocket::readyRead, this, &ServerClient::onReadyRead);
    connect(s, &QTcpSocket::disconnected, this, [this] {
        host_->traceLine(QStringLiteral("[server] disconnected"));
        close();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s] {
        // Errors while connected are left to the disconnected handler; only a failure to connect
        // closes here.
        if (s->state() != QAbstractSocket::ConnectedState) {
            host_->traceLine(QStringLiteral("[server] %1").arg(s->errorString()));
            close();
        }
    });
    host_->traceLine(QStringLiteral("[server] connecting to %1:%2").arg(server.toString()).arg(port));
    s->connectToHost(server, port);
}

void ServerClient::close()
{
    if (link_ >= 0) {
        host_->detachLink(link_);
        link_ = -1;
    }
    if (queue_) {
        queue_->clear();
        queue_->deleteLater();
        queue_ = nullptr;
    }
    if (socket_) {
        QTcpSocket *s = socket_;
        socket_ = nullptr;
        // Cutting the signals first keeps disconnectFromHost from calling close again through the
        // disconnected handler.
        s->disconnect(this);
        s->disconnectFromHost(); // written data still goes out first
        s->deleteLater();
    }
}

bool ServerClient::connected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void ServerClient::onConnected()
{
    QTcpSocket *s = socket_;
    if (!s)
        return;
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    queue_ = new OutputQueue(
        [s](const QByteArray &b) {
            s->write(b);
            s->flush();
        },
        [this] { close(); }, this);
    link_ = host_->attachLink(LinkKind::Tcp, queue_);
    host_->traceLine(QStringLiteral("[server] connected"));
}

void ServerClient::onReadyRead()
{
    if (!socket_)
        return;
    const QByteArray bytes = socket_->readAll();
    // Bytes that arrive before the link is attached are read and dropped.
    if (!bytes.isEmpty() && link_ >= 0)
        host_->received(link_, bytes);
}

} // namespace sim
