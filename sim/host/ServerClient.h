#pragma once
// A reader that connects by itself to a server (the tool's server mode): a TCP connection
// from the reader's own address to the server's, carrying the reader's frame link as the
// data port does. One connection per reader; it ends when either side closes it.
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace sim {

class ReaderHost;
class OutputQueue;

class ServerClient : public QObject {
    Q_OBJECT
public:
    explicit ServerClient(ReaderHost *host);
    ~ServerClient() override;

    // Starts the connection to server:port (an earlier one is closed first).
    void connectTo(const QHostAddress &server, quint16 port);
    void close();
    bool connected() const;

private:
    void onConnected();
    void onReadyRead();

    ReaderHost *host_;
    QPointer<QTcpSocket> socket_;
    OutputQueue *queue_ = nullptr;
    int link_ = -1;
};

} // namespace sim
