/*
 * Binds one UDP socket per reader and hands each datagram received to the host, together with the
 * sender and the local address it came in on; send writes answers out through the same socket.
 */
#include "sim/host/UdpPort.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "sim/host/ReaderHost.h"

namespace sim {

UdpPort::UdpPort(ReaderHost *host) : QObject(host), host_(host) {}

bool UdpPort::bind(const QHostAddress &address, quint16 port, QString *error)
{
    close();
    socket_ = new QUdpSocket(this);
    // ShareAddress and ReuseAddressHint let other sockets bind the same port alongside this one.
    if (!socket_->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error =
                QStringLiteral("udp %1:%2: %3").arg(address.toString()).arg(port).arg(socket_->errorString());
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &UdpPort::onReadyRead);
    return true;
}

void UdpPort::close()
{
    if (socket_) {
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

quint16 UdpPort::port() const
{
    return socket_ ? socket_->localPort() : 0;
}

void UdpPort::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    if (socket_)
        socket_->writeDatagram(datagram, to, port);
}

void UdpPort::onReadyRead()
{
    // socket_ is checked on each pass, so a close during host_->datagram ends the loop; datagrams
    // over 4096 bytes are cut to that size.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram(4096);
        if (d.isValid())
            host_->datagram(d.data(), d.senderAddress(), quint16(d.senderPort()), socket_->localAddress());
    }
}

} // namespace sim
