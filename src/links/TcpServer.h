#pragma once
// The TCP server of the readers that connect to the tool by themselves (IdTCPServer1). It
// listens on all local addresses; every connection runs on a thread of its own, which only
// moves bytes: what it reads is handed to the thread that owns the server, as raw bytes in
// arrival order (never cut into lines: a frame may hold 0x0A), and what the owner sends is
// written by the connection's thread. The receive path, the queue and the send state are
// therefore touched by the owner's thread only.
//
// A connection whose bytes are not taken fast enough stops reading until they are (its
// reader then waits in TCP), so a client that floods the server cannot fill the memory.
// At most kMaxClients connections are served at once (each has a thread), at most
// kMaxPerAddress from one address, and only from the addresses the network guard allows
// when it names ranges; a connection beyond, or from elsewhere, is closed at once and said
// in a status line. A connection that sends nothing for the idle time-out is closed.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QTcpServer;
class QThread;

class ServerConnection;

class TcpServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8889;
    // How long stopping waits for the connection threads.
    static constexpr int kStopWaitMs = 1500;
    // Bytes handed over but not yet taken, past which a connection stops reading.
    static constexpr qint64 kMaxPendingBytes = 16 * 1024;
    // The most a connection hands over at once.
    static constexpr qint64 kPieceBytes = 4096;
    // Connections served at once: a site's readers that call in, with room to spare.
    static constexpr int kMaxClients = 64;
    // Connections served at once from one address.
    static constexpr int kMaxPerAddress = 4;
    // A connection that sends nothing for this long is closed.
    static constexpr int kIdleTimeoutMs = 5 * 60 * 1000;

    explicit TcpServer(QObject *parent = nullptr);
    ~TcpServer() override;

    // Listens on `port` (0: any free port) of `address` (null: every local address); false
    // with the reason.
    bool start(quint16 port, QString *error, const QHostAddress &address = QHostAddress());
    // The idle time-out of the connections opened from now on (at least 100 ms).
    void setIdleTimeoutMs(int ms) { idleTimeoutMs_ = qMax(100, ms); }
    // Closes every connection and waits at most kStopWaitMs for their threads.
    void stop();
    bool active() const;
    quint16 port() const;
    int clientCount() const { return int(connections_.size()); }
    // Writes to a connection; false when it is gone.
    bool write(int connection, const QByteArray &bytes);
    QString peerAddress(int connection) const;

signals:
    void clientConnected(int connection, const QString &peer);
    void clientDisconnected(int connection, const QString &peer);
    void received(int connection, const QByteArray &bytes);
    void status(const QString &text);

private:
    struct Connection;
    void incoming(qintptr descriptor);
    void onOpened(int id, const QString &peer);
    void onIdle(int id);
    // Why a peer is not served ("" when it is).
    QString refusal(const QString &peer) const;
    void onBytes(int id, const QByteArray &bytes);
    void onClosed(int id);
    void release(Connection &c, int waitMs);

    QTcpServer *listener_ = nullptr;
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextId_ = 1;
    int idleTimeoutMs_ = kIdleTimeoutMs;
};
