#pragma once
// The module's TCP data port (10001): the reader's frame link over IP. One client at a time:
// while a client is connected, further connections are closed at once (the module is in use).
// The tool sends with the urgent flag, so urgent data is read inline.
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpServer;
#include <QTcpSocket>

namespace sim {

class ReaderHost;
class OutputQueue;

class TcpDataPort : public QObject {
    Q_OBJECT
public:
    explicit TcpDataPort(ReaderHost *host);
    ~TcpDataPort() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    // Stops listening and drops the client.
    void close();
    void dropClient();
    bool listening() const;
    bool hasClient() const { return client_ != nullptr; }
    quint16 port() const;

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();

    ReaderHost *host_;
    QTcpServer *server_ = nullptr;
    QPointer<QTcpSocket> client_;
    OutputQueue *queue_ = nullptr;
    int link_ = -1;
};

// Sets SO_OOBINLINE on a socket descriptor (urgent data stays in the stream).
void SetUrgentInline(qintptr descriptor);
// What a socket descriptor holds now, past an urgent mark that ended the last read.
QByteArray TakeAfterUrgentMark(qintptr descriptor);

} // namespace sim
