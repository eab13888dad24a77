#pragma once
// A reader stand-in on the loopback for the tests that look at the bytes on the wire: it
// keeps every byte received and answers every command frame with status 0x90 and the same
// INS. Reads out-of-band data inline, as the module of an IP reader does.
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include "protocol/Codec.h"

class FakeReader : public QObject {
public:
    explicit FakeReader(const QHostAddress &address = QHostAddress::LocalHost)
    {
        server.listen(address, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            const int on = 1;
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
            connect(peer, &QIODevice::readyRead, this, [this] {
                raw += peer->readAll();
                pending += raw.right(raw.size() - consumed);
                consumed = raw.size();
                for (;;) {
                    const AnswerScan scan = ScanCommand(pending);
                    if (scan.state == AnswerScan::State::Incomplete)
                        return;
                    if (scan.state == AnswerScan::State::Valid) {
                        commands << scan.frame;
                        peer->write(EncodeFrame(scan.frame.mid(1, 2) + QByteArray(1, '\0') + char(0x90)));
                    }
                    pending.remove(0, qMax(1, scan.rawLength));
                }
            });
        });
    }
    quint16 port() const { return server.serverPort(); }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray raw;
    QByteArray pending;
    qsizetype consumed = 0;
    QList<QByteArray> commands;
};
