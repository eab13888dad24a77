#pragma once
// The peers of the benchmarks: the virtual reader as readersim runs it, and the floors the
// tool is measured against (bare round trips on the same loopback or pseudo-terminal, taken
// in turn with the tool so that both see the same machine): the Qt echo (an event loop on
// each side) and the raw echo (blocking C sockets, the echo in a thread of its own), the
// lowest a round trip on the loopback costs.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "sim/host/Fleet.h"

// One virtual reader on `address`, without the broadcast listener and the trace (as
// readersim runs without --trace), with the tool's protection key.
inline sim::FleetOptions readerOptions(const QString &address)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.broadcastListener = false;
    o.keyFromSettings = true;
    o.host.trace = false;
    return o;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until `done` or `ms` milliseconds.
inline void pumpUntil(const std::function<bool()> &done, int ms = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(50);
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// readersim in a process of its own (so that what a benchmark measures of its own process is
// the tool's alone). Its control commands go in through its standard input; each gets one
// reply line on its standard output, read as it comes so that no pipe or buffer fills.
class SimProcess {
public:
    // Starts readersim with `arguments`; whether it said "ready" within 15 s.
    bool start(const QStringList &arguments)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { take(); });
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/readersim"), arguments);
        pumpUntil([this] { return ready_ || process_.state() == QProcess::NotRunning; }, 15000);
        return ready_;
    }
    ~SimProcess()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    // Sends a control command without waiting for its reply.
    void send(const QString &command)
    {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        ++pending_;
    }
    // Sends a control command; its reply ("" when none came within 5 s).
    QString ask(const QString &command)
    {
        send(command);
        pumpUntil([this] { return pending_ == 0 || process_.state() == QProcess::NotRunning; }, 5000);
        return pending_ == 0 ? lastReply_ : QString();
    }

private:
    void take()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer_.left(end));
            buffer_.remove(0, end + 1);
            if (!ready_)
                ready_ = line.startsWith(QLatin1String("ready"));
            else if (pending_ > 0) {
                lastReply_ = line;
                --pending_;
            }
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QString lastReply_;
    bool ready_ = false;
    int pending_ = 0;
};

// Milliseconds until `expected` bytes came back on `device` after writing `bytes`; -1 when
// nothing came within `timeoutMs`.
inline double exchange(QIODevice &device, const QByteArray &bytes, qsizetype expected, int timeoutMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    device.write(bytes);
    if (auto *port = qobject_cast<QSerialPort *>(&device))
        port->flush();
    qsizetype got = 0;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&device, &QIODevice::readyRead, &loop, [&] {
        got += device.readAll().size();
        if (got >= expected)
            loop.quit();
    });
    guard.start(timeoutMs);
    loop.exec();
    return got >= expected ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

using Probe = std::function<double()>; // one round trip in ms, -1 when it failed

// `count` round trips of every probe, taken in turn command by command so that all of them
// see the same machine (a pseudo-terminal's latency swings with the scheduler's mood);
// empty when a probe failed.
inline std::vector<std::vector<double>> interleaved(const std::vector<Probe> &probes, int count)
{
    std::vector<std::vector<double>> ms(probes.size());
    for (int i = 0; i < count; ++i)
        for (size_t p = 0; p < probes.size(); ++p) {
            const double one = probes[p]();
            if (one < 0)
                return {};
            ms[p].push_back(one);
        }
    return ms;
}

// A bare TCP echo on the loopback and a client that waits for its bytes back.
struct TcpEcho {
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket *peer = nullptr;

    bool open(const QHostAddress &address)
    {
        if (!server.listen(address, 0))
            return false;
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(peer, &QIODevice::readyRead, [this] { peer->write(peer->readAll()); });
        });
        client.connectToHost(address, server.serverPort());
        client.waitForConnected(2000);
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pumpUntil([this] { return peer != nullptr; });
        return peer != nullptr;
    }
    // The bytes each round trip sends.
    QByteArray payload;
    double once() { return exchange(client, payload, payload.size()); }
};

// The raw floor: an echo of blocking C sockets with TCP_NODELAY in a thread of its own, and a
// blocking C client that waits for its bytes back; no event loop on either side.
class RawEcho {
public:
    // The bytes each round trip sends.
    QByteArray payload;

    RawEcho() = default;
    RawEcho(const RawEcho &) = delete;
    RawEcho &operator=(const RawEcho &) = delete;
    ~RawEcho() { close(); }

    bool open(const QHostAddress &address)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        a.sin_port = 0;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return false;
        thread_ = std::thread([this] { serve(); });
        client_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client_ < 0 || ::connect(client_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        noDelay(client_);
        timeval limit{2, 0}; // a lost echo ends the round trip as failed
        ::setsockopt(client_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return true;
    }

    // Milliseconds of one round trip of `payload`; -1 when it failed.
    double once()
    {
        QElapsedTimer clock;
        clock.start();
        if (::send(client_, payload.constData(), size_t(payload.size()), MSG_NOSIGNAL) != payload.size())
            return -1;
        qsizetype got = 0;
        char buffer[4096];
        while (got < payload.size()) {
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return -1;
            got += n;
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    static void noDelay(int fd)
    {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    void serve()
    {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0)
            return;
        noDelay(peer);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            ssize_t sent = 0;
            while (sent < n) {
                const ssize_t w = ::send(peer, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w <= 0)
                    break;
                sent += w;
            }
            if (sent < n)
                break;
        }
        ::close(peer);
    }
    void close()
    {
        // The client's end ends the echo's loop; the listener's shutdown ends a pending accept.
        if (client_ >= 0) {
            ::shutdown(client_, SHUT_RDWR);
            ::close(client_);
            client_ = -1;
        }
        if (listener_ >= 0)
            ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }

    int listener_ = -1;
    int client_ = -1;
    std::thread thread_;
};
