/*
 * Accepts TCP connections and gives each one its own QThread, with a ServerConnection worker that
 * owns the socket. The worker's signals reach TcpServer queued, on the owner's thread, where
 * connections_ maps each id to its thread, worker, peer and a shared pending-byte counter. The
 * counter is the flow control: the worker stops reading once more than kMaxPendingBytes are handed
 * over but not yet processed, and onBytes resumes it when the total falls back under the limit. A
 * connection is refused past kMaxClients, by the network guard, or past kMaxPerAddress from one
 * peer; an idle one is closed. release ends a connection's thread, waiting a bounded time.
 */
#include "links/TcpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "platform/NetworkGuard.h"

// The part of a connection that lives on its thread: the socket.
class ServerConnection : public QObject {
    Q_OBJECT
public:
    // Nothing touches the socket until open runs on the connection's own thread. pending is the
    // same counter the owner's Connection holds.
    ServerConnection(int id, qintptr descriptor, std::shared_ptr<std::atomic<qint64>> pending, int idleMs)
        : id_(id),
          descriptor_(descriptor),
          idleMs_(idleMs),
          pending_(std::move(pending))
    {
    }

    // On the connection's thread.
    void open()
    {
        // Created here, with the moved worker as parent, so the socket lives on the connection's
        // thread.
        socket_ = new QTcpSocket(this);
        if (!socket_->setSocketDescriptor(descriptor_)) {
            emit closed(id_);
            return;
        }
        socket_->setReadBufferSize(64 * 1024);
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        bool v4 = false;
        // An IPv4-mapped IPv6 peer is shown as plain IPv4. That string is also what the guard and
        // the per-address count compare.
        const quint32 address = socket_->peerAddress().toIPv4Address(&v4);
        emit opened(id_, v4 ? QHostAddress(address).toString() : socket_->peerAddress().toString());
        connect(socket_, &QTcpSocket::readyRead, this, &ServerConnection::read);
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            drain();
            emit closed(id_);
        });
        // A peer that sends nothing does not keep its thread for ever.
        idle_ = new QTimer(this);
        idle_->setSingleShot(true);
        connect(idle_, &QTimer::timeout, this, &ServerConnection::expire);
        idle_->start(idleMs_);
        // Picks up bytes that arrived before readyRead was connected.
        read();
    }
    void read()
    {
        // Paused while more than the limit is pending. The owner queues a new read when the
        // pending bytes fall back under the limit.
        if (!socket_ || pending_->load() > TcpServer::kMaxPendingBytes)
            return; // taken up again when the owner has taken what it was handed
        // In pieces of a few kilobytes: the owner's thread handles other events between them.
        const QByteArray bytes = socket_->read(TcpServer::kPieceBytes);
        if (bytes.isEmpty())
            return;
        // Each piece received restarts the idle countdown.
        if (idle_)
            idle_->start(idleMs_);
        pending_->fetch_add(bytes.size());
        emit received(id_, bytes);
        // The rest is read in a queued call rather than a loop, so each piece is a separate event.
        if (socket_->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &ServerConnection::read, Qt::QueuedConnection);
    }
    // The peer has closed: what it sent last is handed over before the connection goes,
    // whatever the owner has not taken yet.
    void drain()
    {
        // The drain ignores the pending limit, so nothing already received is lost when the peer
        // closes.
        while (socket_ && socket_->bytesAvailable() > 0) {
            const QByteArray bytes = socket_->read(TcpServer::kPieceBytes);
            if (bytes.isEmpty())
                break;
            pending_->fetch_add(bytes.size());
            emit received(id_, bytes);
        }
    }
    void write(const QByteArray &bytes)
    {
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
            socket_->write(bytes);
    }
    void close()
    {
        if (idle_)
            idle_->stop();
        if (socket_) {
            // Disconnected first, so the abort's disconnected signal does not emit closed or
            // drain. After close, only expire emits closed.
            socket_->disconnect(this);
            socket_->abort();
        }
    }
    void expire()
    {
        // Only a connected socket expires. It then emits idled for the status line and closed for
        // the removal.
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
            return;
        close();
        emit idled(id_);
        emit closed(id_);
    }

signals:
    void opened(int id, const QString &peer);
    void received(int id, const QByteArray &bytes);
    void closed(int id);
    void idled(int id);

private:
    int id_;
    qintptr descriptor_;
    int idleMs_;
    QTimer *idle_ = nullptr;
    std::shared_ptr<std::atomic<qint64>> pending_;
    QTcpSocket *socket_ = nullptr;
};

namespace {

class Listener : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> onIncoming, QObject *parent)
        : QTcpServer(parent),
          onIncoming_(std::move(onIncoming))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming_(descriptor); }

private:
    std::function<void(qintptr)> onIncoming_;
};

} // namespace

// Owned by connections_ through a unique_ptr. opened stays false until onOpened accepts the peer;
// until then the connection gets no writes and no announcement.
struct TcpServer::Connection {
    QThread *thread = nullptr;
    ServerConnection *worker = nullptr;
    QString peer;
    bool opened = false;
    std::shared_ptr<std::atomic<qint64>> pending = std::make_shared<std::atomic<qint64>>(0);
};

TcpServer::TcpServer(QObject *parent) : QObject(parent) {}

TcpServer::~TcpServer()
{
    stop();
}

bool TcpServer::start(quint16 port, QString *error, const QHostAddress &address)
{
    // A running server is stopped first, with all its clients. A null address listens on all
    // addresses. On failure, the listener is deleted and the error text is passed back.
    stop();
    listener_ = new Listener([this](qintptr d) { incoming(d); }, this);
    if (!listener_->listen(address.isNull() ? QHostAddress(QHostAddress::Any) : address, port)) {
        if (error)
            *error = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        return false;
    }
    emit status(QStringLiteral("en écoute sur le port %1").arg(listener_->serverPort()));
    return true;
}

void TcpServer::stop()
{
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
        emit status(QStringLiteral("serveur arrêté"));
    }
    const QDeadlineTimer deadline(kStopWaitMs);
    // The map is moved out first, so queued signals and handlers of clientDisconnected find none
    // of these connections. All closes are queued before any wait, and all releases share one
    // kStopWaitMs deadline, so the whole stop is bounded by it.
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto &[id, c] : connections)
        QMetaObject::invokeMethod(c->worker, &ServerConnection::close, Qt::QueuedConnection);
    for (auto &[id, c] : connections) {
        const bool opened = c->opened;
        const QString peer = c->peer;
        release(*c, int(qMax<qint64>(0, deadline.remainingTime())));
        if (opened)
            emit clientDisconnected(id, peer);
    }
}

bool TcpServer::active() const
{
    return listener_ && listener_->isListening();
}

quint16 TcpServer::port() const
{
    return listener_ ? listener_->serverPort() : 0;
}

bool TcpServer::write(int connection, const QByteArray &bytes)
{
    const auto it = connections_.find(connection);
    // True means the bytes were queued to the connection's thread, not that they were sent.
    if (it == connections_.end() || !it->second->opened)
        return false;
    ServerConnection *worker = it->second->worker;
    QMetaObject::invokeMethod(
        worker, [worker, bytes] { worker->write(bytes); }, Qt::QueuedConnection);
    return true;
}

QString TcpServer::peerAddress(int connection) const
{
    const auto it = connections_.find(connection);
    return it == connections_.end() ? QString() : it->second->peer;
}

void TcpServer::incoming(qintptr descriptor)
{
    // The count includes connections not yet opened. A refused descriptor is wrapped in a
    // temporary socket only to read its peer for the status line, then aborted.
    if (connections_.size() >= size_t(kMaxClients)) {
        QTcpSocket refused;
        QString peer;
        if (refused.setSocketDescriptor(descriptor)) {
            bool v4 = false;
            const quint32 address = refused.peerAddress().toIPv4Address(&v4);
            peer = v4 ? QHostAddress(address).toString() : refused.peerAddress().toString();
        }
        refused.abort();
        emit status(QStringLiteral("connexion de %1 refusée : déjà %2 clients").arg(peer).arg(kMaxClients));
        return;
    }
    // Ids only increase within one server object.
    const int id = nextId_++;
    auto c = std::make_unique<Connection>();
    c->thread = new QThread;
    c->thread->setObjectName(QStringLiteral("tcp connection %1").arg(id));
    c->worker = new ServerConnection(id, descriptor, c->pending, idleTimeoutMs_);
    c->worker->moveToThread(c->thread);
    // open runs on the new thread once it starts. When the thread finishes, the worker is deleted.
    connect(c->thread, &QThread::started, c->worker, &ServerConnection::open);
    connect(c->thread, &QThread::finished, c->worker, &QObject::deleteLater);
    // Queued: the owner's thread handles them, in the order the connection emitted them.
    connect(c->worker, &ServerConnection::opened, this, &TcpServer::onOpened, Qt::QueuedConnection);
    connect(c->worker, &ServerConnection::received, this, &TcpServer::onBytes, Qt::QueuedConnection);
    connect(c->worker, &ServerConnection::closed, this, &TcpServer::onClosed, Qt::QueuedConnection);
    connect(c->worker, &ServerConnection::idled, this, &TcpServer::onIdle, Qt::QueuedConnection);
    c->thread->start();
    // Stored right after start. The queued opened signal is handled only after this returns, so
    // onOpened finds the entry.
    connections_[id] = std::move(c);
}

void TcpServer::onOpened(int id, const QString &peer)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // The refusal is decided once the peer is known. The entry is removed before it is marked
    // opened, so onBytes drops its bytes and clientConnected is never emitted.
    const QString why = refusal(peer);
    if (!why.isEmpty()) {
        // Closed before anything it sent is handed over: its bytes find no connection.
        std::unique_ptr<Connection> c = std::move(it->second);
        connections_.erase(it);
        QMetaObject::invokeMethod(c->worker, &ServerConnection::close, Qt::QueuedConnection);
        release(*c, kStopWaitMs);
        emit status(QStringLiteral("connexion de %1 refusée : %2").arg(peer, why));
        return;
    }
    it->second->opened = true;
    it->second->peer = peer;
    emit clientConnected(id, peer);
}

QString TcpServer::refusal(const QString &peer) const
{
    if (!NetworkGuard::allows(peer))
        return QStringLiteral("adresse hors des plages autorisées");
    // Only opened connections count, so the new one is not counted. With kMaxPerAddress already
    // open from one peer, the next one is refused.
    int same = 0;
    for (const auto &[id, c] : connections_)
        same += c->opened && c->peer == peer;
    if (same >= kMaxPerAddress)
        return QStringLiteral("déjà %1 connexions de cette adresse").arg(kMaxPerAddress);
    return {};
}

void TcpServer::onIdle(int id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // The removal itself comes with the closed signal that follows. idleTimeoutMs_ is shown in
    // seconds, for example 1500 ms as 1.5.
    emit status(QStringLiteral("connexion de %1 fermée : rien reçu depuis %2 s")
                    .arg(it->second->peer)
                    .arg(idleTimeoutMs_ / 1000.0));
}

void TcpServer::onBytes(int id, const QByteArray &bytes)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // Copied before the emit, since a handler may erase the entry. The shared_ptr keeps the
    // counter alive.
    const std::shared_ptr<std::atomic<qint64>> pending = it->second->pending;
    ServerConnection *worker = it->second->worker;
    emit received(id, bytes);
    // The connection may have gone meanwhile (a handler of `received` waited).
    if (connections_.find(id) == connections_.end())
        return;
    const qint64 before = pending->fetch_sub(bytes.size());
    // Reading resumes only when the total crosses back under the limit. For example, with before
    // at the limit plus 100 and a 4096-byte piece, the rest is the limit minus 3996, so one read
    // is queued.
    if (before > kMaxPendingBytes && before - bytes.size() <= kMaxPendingBytes)
        QMetaObject::invokeMethod(worker, &ServerConnection::read, Qt::QueuedConnection);
}

void TcpServer::onClosed(int id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // Removed before release, so signals still queued for this id find nothing. Only a connection
    // that was announced is reported as gone.
    std::unique_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    const bool opened = c->opened;
    const QString peer = c->peer;
    release(*c, kStopWaitMs);
    if (opened)
        emit clientDisconnected(id, peer);
}

void TcpServer::release(Connection &c, int waitMs)
{
    // Later signals of the worker no longer reach this object.
    c.worker->disconnect(this);
    c.thread->quit();
    // A thread that ends in time is deleted here; its worker is freed through the deleteLater
    // connected in incoming.
    if (c.thread->wait(QDeadlineTimer(waitMs))) {
        delete c.thread;
        return;
    }
    // Still busy after the wait: it ends on its own and frees itself.
    connect(c.thread, &QThread::finished, c.thread, &QObject::deleteLater);
}

#include "TcpServer.moc"
