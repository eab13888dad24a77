#include "sim/host/TcpDataPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

#include "sim/host/OutputQueue.h"
#include "sim/host/ReaderHost.h"

namespace sim {

void SetUrgentInline(qintptr descriptor)
{
    if (descriptor < 0)
        return;
    const int on = 1;
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
}

namespace {

// Writes bytes to the client: straight to the socket when nothing waits in its write buffer
// (the usual answer, a few bytes), what the socket does not take through the buffer.
void SendNow(QTcpSocket *s, const QByteArray &bytes)
{
    qsizetype sent = 0;
    if (s->bytesToWrite() == 0 && s->socketDescriptor() >= 0) {
        for (;;) {
            const ssize_t n = ::send(int(s->socketDescriptor()), bytes.constData() + sent,
                                     size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            if (sent == bytes.size() || !(n > 0 || (n < 0 && errno == EINTR)))
                break;
        }
    }
    if (sent < bytes.size()) {
        s->write(bytes.constData() + sent, bytes.size() - sent);
        s->flush();
    }
}

// A peer that keeps sending is read again on the next turn of the event loop.
constexpr qsizetype kMaxTakenAfterMark = 64 * 1024;
} // namespace

QByteArray TakeAfterUrgentMark(qintptr descriptor)
{
    QByteArray taken;
    if (descriptor < 0)
        return taken;
    // A read stops at the urgent mark, even with the urgent byte inline: the tool sends every
    // frame with the out-of-band flag, so its last byte would wait for another turn of the
    // event loop. What the socket holds past the mark is taken at once, without waiting.
    char piece[4096];
    while (taken.size() < kMaxTakenAfterMark) {
        const ssize_t n = ::recv(int(descriptor), piece, sizeof piece, MSG_DONTWAIT);
        if (n > 0) {
            taken.append(piece, n);
            if (size_t(n) < sizeof piece)
                break; // up to the next mark or all there is: the rest comes with the next event
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // nothing more now (EAGAIN), the peer closed (0) or an error: left to Qt
    }
    return taken;
}

TcpDataPort::TcpDataPort(ReaderHost *host) : QObject(host), host_(host) {}

TcpDataPort::~TcpDataPort()
{
    close();
}

bool TcpDataPort::listen(const QHostAddress &address, quint16 port, QString *error)
{
    close();
    server_ = new QTcpServer(this);
    if (!server_->listen(address, port)) {
        if (error)
            *error =
                QStringLiteral("tcp %1:%2: %3").arg(address.toString()).arg(port).arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    // Accepted sockets inherit the option, so not even the first urgent byte is missed.
    SetUrgentInline(server_->socketDescriptor());
    connect(server_, &QTcpServer::newConnection, this, &TcpDataPort::onNewConnection);
    return true;
}

bool TcpDataPort::listening() const
{
    return server_ && server_->isListening();
}

quint16 TcpDataPort::port() const
{
    return server_ ? server_->serverPort() : 0;
}

void TcpDataPort::close()
{
    dropClient();
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
}

void TcpDataPort::dropClient()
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
    if (client_) {
        QTcpSocket *c = client_;
        client_ = nullptr;
        c->disconnect(this);
        c->disconnectFromHost(); // written data still goes out first
        c->deleteLater();
    }
}

namespace {

// Whether the peer of a connected socket is still there (its close may not have been
// noticed yet when a new connection arrives right after it).
bool peerStillThere(QTcpSocket *s)
{
    if (s->state() != QAbstractSocket::ConnectedState)
        return false;
    char b;
    const ssize_t n = ::recv(int(s->socketDescriptor()), &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

} // namespace

void TcpDataPort::onNewConnection()
{
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        if (client_ && !peerStillThere(client_)) {
            onReadyRead(); // what the old client sent before leaving still counts
            dropClient();
        }
        if (client_) {
            s->abort(); // busy: one client at a time
            s->deleteLater();
            continue;
        }
        client_ = s;
        SetUrgentInline(s->socketDescriptor());
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        queue_ = new OutputQueue(
            [s](const QByteArray &b) { SendNow(s, b); },
            [this] { dropClient(); }, this);
        link_ = host_->attachLink(LinkKind::Tcp, queue_);
        connect(s, &QTcpSocket::readyRead, this, &TcpDataPort::onReadyRead);
        connect(s, &QTcpSocket::disconnected, this, &TcpDataPort::onDisconnected);
        if (s->bytesAvailable())
            onReadyRead();
    }
}

void TcpDataPort::onReadyRead()
{
    if (!client_)
        return;
    // What the socket holds, in one piece of its exact size.
    QByteArray bytes = client_->read(client_->bytesAvailable());
    bytes += TakeAfterUrgentMark(client_->socketDescriptor());
    if (!bytes.isEmpty() && link_ >= 0)
        host_->received(link_, bytes);
}

void TcpDataPort::onDisconnected()
{
    dropClient();
}

} // namespace sim
