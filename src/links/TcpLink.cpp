/*
 * Runs the IP link as a QTcpSocket client. connectSocket blocks by running short nested event
 * loops through waitOn until the socket is connected or the time-out passes. The socket's state
 * changes drive the connectedTo, closedFrom and openChanged signals and re-apply the socket
 * options on each connection. onError records the last failure as an errno number that
 * connectSocket reports. write sends either through QTcpSocket or, in urgent mode, straight on the
 * descriptor with MSG_OOB, then pauses as the caller's context asks.
 */
#include "links/TcpLink.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include "platform/Delay.h"
#include "platform/NetworkGuard.h"
#include "protocol/Conversions.h"

namespace {

// Qt socket errors not listed here fall back to EIO.
int errnoFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

// Runs the event loop for at most `ms`, leaving early when `until` becomes true after an
// event of the socket.
void waitOn(QTcpSocket *socket, int ms, const std::function<bool()> &until)
{
    // Nothing is waited for when the condition already holds or the application quits.
    if (until() || QuitRequested())
        return;
    NestedWaitScope scope; // no idle work in the middle of the wait
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (until())
            loop.quit();
    };
    // Only state changes can end the wait early; incoming data does not.
    QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, check);
    timer.start(ms);
    loop.exec();
}

} // namespace

TcpLink::TcpLink(QObject *parent) : Link(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QAbstractSocket::stateChanged, this, &TcpLink::onStateChanged);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &TcpLink::onError);
    // What one read hands the receive path is bounded (the receive path keeps at most one
    // partial frame of it).
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QIODevice::readyRead, this, [this] {
        // What the socket holds, in one piece of its exact size.
        const QByteArray bytes = socket_->read(socket_->bytesAvailable());
        if (!bytes.isEmpty())
            emit received(bytes);
    });
}

TcpLink::~TcpLink()
{
    // The socket is disconnected from this object first, so the state change caused by abort does
    // not emit closedFrom or openChanged from a link being destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

int TcpLink::stateNumber(QAbstractSocket::SocketState state, bool everUsed)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        // Unconnected reads as Invalid before the first attempt and as Closed after it.
        // ClosingState also counts as Closed.
        return everUsed ? StateClosed : StateInvalid;
    case QAbstractSocket::HostLookupState:
        return StateNameLookup;
    case QAbstractSocket::ConnectingState:
        return StateConnecting;
    case QAbstractSocket::ConnectedState:
        return StateConnected;
    case QAbstractSocket::BoundState:
        return StateBound;
    case QAbstractSocket::ListeningState:
        return StateListening;
    case QAbstractSocket::ClosingState:
        return StateClosed;
    }
    return StateInvalid;
}

int TcpLink::stateNumber() const
{
    return stateNumber(socket_->state(), everUsed_);
}

qintptr TcpLink::descriptor() const
{
    return socket_->socketDescriptor();
}

bool TcpLink::isOpen() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpLink::close()
{
    // abort drops the connection at once, without flushing data still queued.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
}

QString TcpLink::timeoutMessage() const
{
    return QStringLiteral("->IP : pas de réponse");
}

void TcpLink::startConnection()
{
    everUsed_ = true;
    ++connectionsStarted_;
    // Addresses are used as literal IP addresses; there is no name lookup.
    socket_->connectToHost(QHostAddress(address_), port_);
}

bool TcpLink::connectSocket(const QString &address, qint64 *elapsedMs)
{
    // The guard is checked before anything else, so a refused address leaves an existing
    // connection untouched.
    if (!NetworkGuard::allows(address)) {
        emit debugLine(NetworkGuard::refusalText(address));
        return false;
    }
    emit debugLine(QStringLiteral("Connecting socket ") + address + QStringLiteral("..."));

    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        socket_->close();
        QElapsedTimer closing;
        closing.start();
        // The close is awaited in 50 ms slices. A socket still not unconnected after
        // kCloseTimeoutMs is aborted.
        while (socket_->state() != QAbstractSocket::UnconnectedState && closing.elapsed() < kCloseTimeoutMs &&
               !QuitRequested())
            waitOn(socket_, 50, [this] { return socket_->state() == QAbstractSocket::UnconnectedState; });
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
    }

    address_ = address.trimmed();
    if (QHostAddress(address_).isNull()) {
        emit debugLine(QStringLiteral("*error connect socket / ") + address +
                       QStringLiteral(" (adresse invalide)"));
        return false;
    }
    // Cleared so that only errors from this attempt are reported. startConnection leaves it as it
    // is when an attempt restarts.
    lastError_ = 0;
    startConnection();

    QElapsedTimer clock;
    clock.start();
    const auto connected = [this] { return socket_->state() == QAbstractSocket::ConnectedState; };
    while (!connected() && clock.elapsed() < kConnectTimeoutMs && !QuitRequested()) {
        const int state = stateNumber();
        if (state != StateConnecting)
            emit debugLine(QStringLiteral(" SocketState ") + QString::number(state));
        waitOn(socket_, 100, connected);
        // A failed attempt goes back to unconnected, which reads as Closed, and is started again
        // until the 3 s run out. For example, a refusing host makes onError store ECONNREFUSED
        // (111) on each attempt, so the call ends false with 111. A host that never answers leaves
        // 0, which becomes ETIMEDOUT (110).
        if (stateNumber() == StateClosed) {
            emit debugLine(QStringLiteral(" SocketStateClosed "));
            socket_->abort();
            startConnection();
        }
    }
    if (connected()) {
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return true;
    }
    // The last failure the socket reported; none at all means the attempt timed out.
    if (lastError_ == 0)
        lastError_ = ETIMEDOUT;
    socket_->abort();
    emit debugLine(QStringLiteral("*error connect socket / ") + address + QStringLiteral(" (") +
                   QString::number(lastError_) + QStringLiteral(")"));
    return false;
}

void TcpLink::onStateChanged(QAbstractSocket::SocketState state)
{
    // wasConnected_ makes the closed signals follow only a real connection; failed attempts emit
    // none. The options are applied on each connection because each one has a new descriptor.
    if (state == QAbstractSocket::ConnectedState) {
        wasConnected_ = true;
        applyOptions();
        emit debugLine(QStringLiteral("Socket on ") + address_ + QStringLiteral(" connected"));
        emit connectedTo(address_);
        emit openChanged(true);
    } else if (state == QAbstractSocket::UnconnectedState && wasConnected_) {
        wasConnected_ = false;
        emit debugLine(QStringLiteral("Socket closed"));
        emit closedFrom(address_);
        emit openChanged(false);
    }
}

void TcpLink::onError(QAbstractSocket::SocketError error)
{
    // Stored on every error, including failed connection attempts, for connectSocket and
    // lastErrorNumber.
    lastError_ = errnoFor(error);
    // Connection failures are reported by connectSocket; a peer that closes is the closed
    // event. Anything else on an established connection is a socket error.
    if (wasConnected_ && error != QAbstractSocket::RemoteHostClosedError)
        emit debugLine(QStringLiteral(" * WSocket1Error"));
}

void TcpLink::setKeepAlive(bool on)
{
    // Stored now and applied at once if connected, otherwise on the next connection.
    keepAlive_ = on;
    if (isOpen())
        applyOptions();
}

void TcpLink::setNoDelay(bool on)
{
    noDelay_ = on;
    if (isOpen())
        applyOptions();
}

void TcpLink::applyOptions()
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, noDelay_ ? 1 : 0);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, keepAlive_ ? 1 : 0);
    const int fd = int(socket_->socketDescriptor());
    // TCP_KEEPIDLE and TCP_KEEPINTVL take seconds: 5000 / 1000 gives 5 s idle and 1000 / 1000
    // gives 1 s between probes. Their return values are not checked.
    if (fd >= 0 && keepAlive_) {
        const int idle = kKeepAliveIdleMs / 1000;
        const int interval = kKeepAliveIntervalMs / 1000;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    }
}

qint64 TcpLink::sendUrgent(const QByteArray &bytes, QString &error)
{
    const int fd = int(socket_->socketDescriptor());
    qint64 sent = 0;
    int stalls = 0;
    // Returns the bytes sent so far. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. EINTR
    // is retried.
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_OOB | MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full send buffer is polled for 100 ms up to 10 times, about 1 s at most. Past that the
        // loop stops with no error text. A send returning 0 also stops the loop silently.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 10) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            error = QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    return sent;
}

WriteResult TcpLink::write(const QByteArray &frame, const WriteContext &context)
{
    WriteResult result;
    if (!isOpen()) {
        // A closed link is opened through the context's connect callback, when one is given. If it
        // stays closed, the result is left at its defaults.
        const bool connected = context.connect && context.connect();
        if (!connected || !isOpen()) {
            emit debugLine(QStringLiteral("ip non connecté ") + context.address);
            return result;
        }
    }
    QString error;
    qint64 sent = 0;
    if (urgent_) {
        sent = sendUrgent(frame, error);
    } else {
        sent = socket_->write(frame);
        if (sent < 0)
            error = socket_->errorString();
        socket_->flush();
    }
    if (!error.isEmpty()) {
        // When the caller wants send errors, it gets the error text at once, with no log line and
        // no pause.
        if (context.reportSendErrorToCaller) {
            result.error = error;
            return result;
        }
        emit debugLine(QStringLiteral("erreur tcp ") + error);
    } else if (sent < 1) {
        emit debugLine(QStringLiteral("erreur envoi (") +
                       BytesToColonHex(context.shownFrame.isEmpty() ? frame : context.shownFrame) + QStringLiteral(")"));
    }
    // written is true only when the whole frame went out. Through QTcpSocket this means it was
    // accepted into the socket's buffer.
    result.written = sent == frame.size();
    if (context.pauseAfterWrite > 0)
        (context.delay ? context.delay : LinkDelay)(context.pauseAfterWrite);
    return result;
}
