#pragma once
// A reader's own UDP socket on the module port (30718), bound to the reader's address: it
// receives the datagrams sent to that address and sends every answer, so that answers come
// from the reader's own address. Broadcasts reach the fleet's shared listener (Fleet).
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace sim {

class ReaderHost;

class UdpPort : public QObject {
    Q_OBJECT
public:
    explicit UdpPort(ReaderHost *host);

    bool bind(const QHostAddress &address, quint16 port, QString *error);
    void close();
    bool bound() const { return socket_ != nullptr; }
    quint16 port() const;
    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port);

private:
    void onReadyRead();

    ReaderHost *host_;
    QUdpSocket *socket_ = nullptr;
};

} // namespace sim
