#pragma once
// Where control lines come from: standard input and a TCP port on 127.0.0.1. Each line is
// run by Fleet::execute; the reply goes back where the line came from (stdout for stdin).
#include <QByteArray>
#include <QObject>

#include <map>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace sim {

class Fleet;

class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(Fleet *fleet, QObject *parent = nullptr);

    // Port 0 picks a free port; the control port only ever listens on loopback.
    bool listen(quint16 port, QString *error);
    quint16 port() const;
    void watchStdin();

signals:
    void reply(const QString &text); // replies to stdin lines

private:
    void onStdin();
    void onConnection();
    void onSocketData(QTcpSocket *socket);
    QString run(const QByteArray &line);

    Fleet *fleet_;
    QSocketNotifier *stdin_ = nullptr;
    QByteArray stdinBuffer_;
    QTcpServer *server_ = nullptr;
    std::map<QTcpSocket *, QByteArray> buffers_;
};

// Makes SIGINT and SIGTERM quit the application cleanly (through the event loop); ignores
// SIGTTIN and SIGPIPE.
void QuitOnSignals();

} // namespace sim
