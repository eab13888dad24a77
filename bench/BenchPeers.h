#pragma once
// The peers of the benchmarks: the virtual reader as readersim runs it, and the floors the
// tool is measured against (bare round trips on the same loopback or pseudo-terminal, taken
// in turn with the tool so that both see the same machine).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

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
