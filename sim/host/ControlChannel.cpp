/*
 * Takes control lines from standard input and from TCP clients on 127.0.0.1. Each source buffers
 * bytes until a newline, then each complete line is trimmed and passed to Fleet::execute.
 * Non-empty replies go out through the reply signal for stdin and are written back with a newline
 * for sockets. QuitOnSignals turns SIGINT and SIGTERM into a byte on a socket pair, and a notifier
 * on the event loop reads that byte and quits the application.
 */
#include "sim/host/ControlChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/host/Fleet.h"

namespace sim {

namespace {

// If a partial line grows past this many bytes without a newline, it is dropped.
constexpr qsizetype kMaxLine = 8192;
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only write() is called here, since the handler may interrupt any code. The actual quitting
    // happens later in the event loop.
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

} // namespace

void QuitOnSignals()
{
    // A second call does nothing, and so does a failed socketpair; in that case no handlers are
    // installed.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char b;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &b, 1);
        // Only the first signal quits; later bytes are left unread.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // Reading stdin in the background of a terminal must not stop the process, and a reader
    // of our output that goes away must not kill it.
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

ControlChannel::ControlChannel(Fleet *fleet, QObject *parent) : QObject(parent), fleet_(fleet) {}

bool ControlChannel::listen(quint16 port, QString *error)
{
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("control 127.0.0.1:%1: %2").arg(port).arg(server_->errorString());
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, &ControlChannel::onConnection);
    return true;
}

quint16 ControlChannel::port() const
{
    // Before a successful listen this returns 0, and after it, the port actually bound, which is
    // the real one when 0 was asked for.
    return server_ ? server_->serverPort() : 0;
}

void ControlChannel::watchStdin()
{
    stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdin_, &QSocketNotifier::activated, this, &ControlChannel::onStdin);
}

QString ControlChannel::run(const QByteArray &line)
{
    return fleet_->execute(QString::fromUtf8(line).trimmed());
}

void ControlChannel::onStdin()
{
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        stdin_->setEnabled(false); // end of input: the readers keep running
        return;
    }
    stdinBuffer_.append(buf, n);
    qsizetype nl;
    // Every complete line in the buffer runs in order. Each one is removed only after it has run,
    // so a read that brings "a\nb\nc" runs a and b and keeps c. Blank and comment lines give an
    // empty reply and emit nothing.
    while ((nl = stdinBuffer_.indexOf('\n')) >= 0) {
        const QString r = run(stdinBuffer_.left(nl));
        stdinBuffer_.remove(0, nl + 1);
        if (!r.isEmpty())
            emit reply(r);
    }
    if (stdinBuffer_.size() > kMaxLine)
        stdinBuffer_.clear();
}

void ControlChannel::onConnection()
{
    // Every queued connection gets its own buffer, so lines from different clients never mix.
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        buffers_[s] = QByteArray();
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onSocketData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffers_.erase(s);
            // deleteLater, because the socket is still emitting the signal that got us here.
            s->deleteLater();
        });
    }
}

void ControlChannel::onSocketData(QTcpSocket *s)
{
    // Same line splitting as onStdin, with the reply going back to the socket that sent the line.
    QByteArray &buffer = buffers_[s];
    buffer.append(s->readAll());
    qsizetype nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
        const QString r = run(buffer.left(nl));
        buffer.remove(0, nl + 1);
        if (!r.isEmpty())
            s->write(r.toUtf8() + '\n');
    }
    if (buffer.size() > kMaxLine)
        buffer.clear();
}

} // namespace sim
