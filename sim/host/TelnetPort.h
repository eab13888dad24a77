/*
 * Declares the setup listener, which holds at most one client socket together with one
 * TelnetSession; both are created on accept and released together by endSession.
 */
#pragma once
// The module's Telnet setup port (9999): one setup session at a time.
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <memory>

class QTcpServer;
#include <QTcpSocket>

namespace sim {

class ReaderHost;
class TelnetSession;

class TelnetPort : public QObject {
    Q_OBJECT
public:
    explicit TelnetPort(ReaderHost *host);
    ~TelnetPort() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    void close();
    quint16 port() const;

private:
    void onNewConnection();
    void onReadyRead();
    void endSession();

    ReaderHost *host_;
    QTcpServer *server_ = nullptr;
    QPointer<QTcpSocket> client_;
    // Owned here; reset before the socket is dropped.
    std::unique_ptr<TelnetSession> session_;
};

} // namespace sim
