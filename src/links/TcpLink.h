#pragma once
// The IP link: a TCP client connection to the data port of the reader's serial-to-Ethernet
// module. No Nagle delay, keep-alive probes after 5 s idle then every second, and every
// frame sent with the urgent (out-of-band) flag, which the module reads inline.
// Every connection attempt passes the network guard first; a refused address is logged
// once and no connection is started.
#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QString>

#include "links/Link.h"

class QTcpSocket;

class TcpLink : public Link {
    Q_OBJECT
public:
    static constexpr quint16 kReaderPort = 10001;
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kCloseTimeoutMs = 2000;
    static constexpr int kKeepAliveIdleMs = 5000;
    static constexpr int kKeepAliveIntervalMs = 1000;
    // The socket's read buffer: a reader that floods the link waits in TCP beyond it.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // Socket states as the logs number them.
    enum StateNumber {
        StateInvalid = 0,
        StateOpened = 1,
        StateBound = 2,
        StateConnecting = 3,
        StateProxyConnected = 4,
        StateConnected = 5,
        StateAccepting = 6,
        StateListening = 7,
        StateClosed = 8,
        StateNameLookup = 9,
    };

    explicit TcpLink(QObject *parent = nullptr);
    ~TcpLink() override;

    bool isOpen() const override;
    void close() override;
    WriteResult write(const QByteArray &frame, const WriteContext &context) override;
    QString timeoutMessage() const override;

    // The socket part of ConnectSocket: closes the socket if needed (waiting up to 2 s),
    // connects to address:port and waits up to 3 s, restarting the attempt whenever the
    // socket falls back to closed, logging every state but "connecting". On success
    // `elapsedMs` is the time the connection took. False at once, with the guard's line,
    // when the network guard refuses the address.
    bool connectSocket(const QString &address, qint64 *elapsedMs = nullptr);

    // Remote port (the module's data port; tests use their own).
    void setPort(quint16 port) { port_ = port; }
    quint16 port() const { return port_; }
    // Address of the last connection attempt.
    QString address() const { return address_; }
    int stateNumber() const;
    // Error number of the last failure (errno style: 111 refused, 110 timed out, ...).
    int lastErrorNumber() const { return lastError_; }
    // How many connections were started since creation (the guard test checks it stays 0).
    int connectionsStarted() const { return connectionsStarted_; }
    // The socket descriptor while connected (-1 otherwise).
    qintptr descriptor() const;

    // Socket options; the card read/write test turns all three off for the rest of the run.
    void setUrgent(bool on) { urgent_ = on; }
    bool urgent() const { return urgent_; }
    void setKeepAlive(bool on);
    bool keepAlive() const { return keepAlive_; }
    void setNoDelay(bool on);
    bool noDelay() const { return noDelay_; }

    static int stateNumber(QAbstractSocket::SocketState state, bool everUsed);

signals:
    void connectedTo(const QString &address);
    void closedFrom(const QString &address);

private:
    void startConnection();
    void applyOptions();
    // Sends with the urgent flag straight on the descriptor; returns bytes sent or -1
    // with `error` set.
    qint64 sendUrgent(const QByteArray &bytes, QString &error);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket *socket_;
    QString address_;
    quint16 port_ = kReaderPort;
    bool urgent_ = true;
    bool keepAlive_ = true;
    bool noDelay_ = true;
    bool everUsed_ = false;
    bool wasConnected_ = false;
    int lastError_ = 0;
    int connectionsStarted_ = 0;
};
