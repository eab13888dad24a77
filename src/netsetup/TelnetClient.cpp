/*
 * Carries the module's setup menu over a TCP socket with libtelnet in between. Bytes from the
 * socket go through onReadyRead into telnet_recv, and the static onEvent callback sorts
 * libtelnet's events: text goes into received_, outgoing bytes (typed characters and negotiation
 * replies) go to the socket, and option commands are re-emitted as signals. Each dataAvailable()
 * carries the text of one socket read. connectToModule must succeed before sendCh sends anything,
 * and it rebuilds the libtelnet state each time it runs.
 */
#include "netsetup/TelnetClient.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <libtelnet.h>

#include "platform/Delay.h"
#include "platform/NetworkGuard.h"

namespace netsetup {

namespace {

// The module offers to suppress go-ahead and asks for the terminal type; the client
// accepts both and echoes nothing.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

TelnetClient::TelnetClient(QObject *parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    // Caps the socket buffer, so one readAll() in onReadyRead returns at most kMaxPieceBytes.
    socket_->setReadBufferSize(kMaxPieceBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &TelnetClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TelnetClient::onDisconnected);
}

TelnetClient::~TelnetClient()
{
    // The socket's signals are cut before abort(), so a disconnected signal during destruction
    // reaches no slot of this half-destroyed client.
    socket_->disconnect(this);
    socket_->abort();
    if (telnet_)
        telnet_free(telnet_);
}

void TelnetClient::reset()
{
    if (telnet_)
        telnet_free(telnet_);
    // A fresh libtelnet state for each connection, so option negotiation from an earlier session
    // does not carry over.
    telnet_ = telnet_init(kOptions, &TelnetClient::onEvent, 0, this);
}

bool TelnetClient::connected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool TelnetClient::connectToModule(int timeoutMs)
{
    error_.clear();
    // A refused address fails before the socket is touched, so a connection that is already open
    // stays as it was.
    if (!NetworkGuard::allows(host)) {
        error_ = NetworkGuard::refusalText(host);
        return false;
    }
    socket_->abort();
    reset();
    // Cleared so that the disconnect of the aborted socket, or of a failed attempt, is not
    // reported by onDisconnected.
    wasConnected_ = false;
    emit status(Connecting, QStringLiteral("Connecting to %1.").arg(host));
    socket_->connectToHost(host, port);
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        // Runs a nested event loop until the socket connects, reports an error, or the timer runs
        // out, whichever comes first.
        NestedWaitScope scope;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(socket_, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        connect(socket_, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        // A timeout leaves no socket error (UnknownSocketError), so it gets its own French text; a
        // real error uses the socket's own message.
        error_ = socket_->error() == QAbstractSocket::UnknownSocketError
                     ? QStringLiteral("Délai de connexion dépassé (%1:%2)").arg(host).arg(port)
                     : socket_->errorString();
        socket_->abort();
        return false;
    }
    wasConnected_ = true;
    emit status(Connected, QStringLiteral("Connected."));
    // Text that came with the connection.
    if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &TelnetClient::onReadyRead);
    return true;
}

void TelnetClient::sendCh(char c)
{
    // When there is no connection the character is dropped without any error.
    if (telnet_ && connected())
        telnet_send(telnet_, &c, 1);
}

void TelnetClient::disconnectFromModule()
{
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        return;
    emit status(Disconnecting, QStringLiteral("Disconnecting."));
    socket_->disconnectFromHost();
}

void TelnetClient::onReadyRead()
{
    const QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty() || !telnet_)
        return;
    // onEvent fills received_ synchronously inside telnet_recv, so clearing it first makes each
    // emission hold only this piece; the piece is empty when it held only Telnet commands.
    received_.clear();
    telnet_recv(telnet_, bytes.constData(), size_t(bytes.size()));
    emit dataAvailable(received_);
}

void TelnetClient::onDisconnected()
{
    // Reports the disconnection only once per successful connection.
    if (!wasConnected_)
        return;
    wasConnected_ = false;
    emit status(Disconnected, QStringLiteral("Disconnected."));
}

void TelnetClient::onEvent(telnet_t *telnet, telnet_event_t *event, void *self)
{
    auto *c = static_cast<TelnetClient *>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        c->received_.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_SEND:
        // Every byte libtelnet produces, including the replies to WILL/DO and the bytes of sendCh,
        // is written to the socket here.
        c->socket_->write(event->data.buffer, qint64(event->data.size));
        break;
    case TELNET_EV_WILL:
        emit c->telnetCommand(TELNET_WILL);
        break;
    case TELNET_EV_WONT:
        emit c->telnetCommand(TELNET_WONT);
        break;
    case TELNET_EV_DO:
        emit c->telnetCommand(TELNET_DO);
        break;
    case TELNET_EV_DONT:
        emit c->telnetCommand(TELNET_DONT);
        break;
    case TELNET_EV_TTYPE:
        // Answers the module's terminal-type request with terminalType, converted to Latin-1.
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet, c->terminalType.toLatin1().constData());
        break;
    default:
        break;
    }
}

} // namespace netsetup
