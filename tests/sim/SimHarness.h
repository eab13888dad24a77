#pragma once
// Helpers of the virtual reader's tests: fleets on private loopback addresses, a TCP client
// that writes like the tool (urgent flag), a HID bridge client, and an event-loop wait that
// wakes as soon as something arrives.
#include <QByteArray>
#include <QHostAddress>
#include <QLocalSocket>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

#include "ToolSide.h"
#include "sim/host/Fleet.h"

namespace simtest {

// Runs the event loop until cond() holds or timeoutMs passed; returns cond().
bool pump(const std::function<bool()> &cond, int timeoutMs = 5000);

// Options for a fleet of `count` readers from `first` (127.0.5x.y addresses per test),
// with short restarts, no wildcard broadcast listener, the built-in key.
sim::FleetOptions fleetOptions(const QString &first, int count = 1);
CipherKey testKey();

// The tool's TCP link to a reader's data port.
class TcpTool {
public:
    explicit TcpTool(const CipherKey &key = testKey(), bool protect = true);
    bool connectTo(const QHostAddress &address, quint16 port = 10001);
    // Writes like the tool: one send with the urgent (out-of-band) flag.
    void sendUrgent(const QByteArray &frame);
    // Writes the frame and waits for the answer-received flag (or a receive-path event).
    bool exchange(const QByteArray &frame, int timeoutMs = 3000);
    // Sends a command built by the tool side and returns the queued answer (empty on failure).
    QByteArray ask(quint8 num, quint8 ins, quint8 p1 = 0, quint8 p2 = 0, quint8 p3 = 0,
                   const QByteArray &data = {});
    bool synchronise(quint8 num);
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QTcpSocket socket;
    ToolSide tool;
    std::vector<QByteArray> reads; // every piece read, in order
};

// A client of the HID bridge (the tool's bridge backend, reduced to what tests need).
class BridgeClient {
public:
    bool connectTo(const QString &name);
    void open(const QString &path);
    void write(const QString &path, const QByteArray &frame); // cut into 65-byte reports
    // Messages received so far, in order; 'I' payloads are stored without the path.
    struct Message {
        char type;
        QString path;
        QByteArray payload;
    };
    std::vector<Message> messages;
    QStringList arrivedPaths() const;
    // Called for every input report as it arrives (path, 64-byte payload).
    std::function<void(const QString &, const QByteArray &)> onInput;
    // Input payload bytes (0xFF padding dropped) received for `path`.
    QByteArray inputBytes(const QString &path) const;
    int inputReports(const QString &path) const;

    QLocalSocket socket;

private:
    void onReadyRead();
    QByteArray buffer_;
};

} // namespace simtest
