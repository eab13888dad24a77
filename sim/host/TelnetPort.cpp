/*
 * Serves the Telnet setup port: one accepted client at a time, each with a fresh TelnetSession
 * over the host's module. On accept, the session's start text is written to the client. After
 * that, each batch of received bytes is fed to the session and its output written back. When the
 * session asks to close, the connection is ended and any saved settings are handed to the host.
 */
#include "sim/host/TelnetPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "sim/core/TelnetSession.h"
#include "sim/host/ReaderHost.h"

namespace sim {

TelnetPort::TelnetPort(ReaderHost *host) : QObject(host), host_(host) {}

TelnetPort::~TelnetPort()
{
    close();
}

bool TelnetPort::listen(const QHostAddress &address, quint16 port, QString *error)
{
    close();
    server_ = new QTcpServer(this);
    if (!server_->listen(address, port)) {
        if (error)
            *error = QStringLiteral("telnet %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, &TelnetPort::onNewConnection);
    return true;
}

quint16 TelnetPort::port() const
{
    return server_ ? server_->serverPort() : 0;
}

void TelnetPort::close()
{
    endSession();
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
}

void TelnetPort::endSession()
{
    session_.reset();
    if (client_) {
        QTcpSocket *c = client_;
        client_ = nullptr;
        // Cutting the signals first keeps disconnectFromHost from reentering endSession through
        // the disconnected connection.
        c->disconnect(this);
        c->disconnectFromHost();
        c->deleteLater();
    }
}

void TelnetPort::onNewConnection()
{
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        // While a session is open, each later connection is aborted at once.
        if (client_) {
            s->abort();
            s->deleteLater();
            continue;
        }
        client_ = s;
        session_ = std::make_unique<TelnetSession>(host_->core().module());
        connect(s, &QTcpSocket::readyRead, this, &TelnetPort::onReadyRead);
        connect(s, &QTcpSocket::disconnected, this, &TelnetPort::endSession);
        s->write(session_->start());
        host_->traceLine(QStringLiteral("[telnet] connection from %1").arg(s->peerAddress().toString()));
    }
}

void TelnetPort::onReadyRead()
{
    if (!client_ || !session_)
        return;
    const TelnetSession::Result r = session_->feed(client_->readAll());
    if (!r.output.isEmpty())
        client_->write(r.output);
    if (r.close) {
        // The saved value is copied out before the session ends, then given to the host once the
        // client is gone.
        const auto saved = r.saved;
        endSession();
        if (saved)
            host_->moduleSaved(*saved); // the module restarts with its new settings
    }
}

} // namespace sim
