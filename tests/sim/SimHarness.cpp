/*
 * Test helpers for the simulator tests. pump() runs the Qt event loop until a condition holds or a
 * deadline passes, and every other helper waits through it. TcpTool passes each piece read from
 * its socket to a ToolSide, which either queues whole answer frames or records receive-path
 * events. ask() clears that queue, sends with the urgent flag and takes the first answer.
 * BridgeClient exchanges HID bridge messages over a local socket and decodes each one into the
 * messages list, which the query methods then filter by type and path.
 */
#include "SimHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/socket.h>

#include "platform/Settings.h"
#include "protocol/HidBridgeProtocol.h"

namespace simtest {

// cond() is checked once more after the deadline, so a condition that came true during the last
// wait still counts as success. With a timeout of 0 the result is just cond().
bool pump(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(10); // wakes the loop even when nothing else happens
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

CipherKey testKey()
{
    return ToolSettings::defaultKey();
}

// The 60 ms restart and 80 ms module reboot keep restart tests fast. The key comes from testKey()
// and not from settings, so the fleet and TcpTool always share it.
sim::FleetOptions fleetOptions(const QString &first, int count)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(first);
    o.count = count;
    o.host.restartMs = 60;
    o.host.moduleRebootMs = 80;
    o.broadcastListener = false;
    o.keyFromSettings = false;
    o.env.key = testKey();
    return o;
}

TcpTool::TcpTool(const CipherKey &key, bool protect) : tool(key, protect)
{
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
        const QByteArray piece = socket.readAll();
        reads.push_back(piece);
        tool.receive(piece);
    });
}

bool TcpTool::connectTo(const QHostAddress &address, quint16 port)
{
    socket.connectToHost(address, port);
    // The wait ends on success or on a return to UnconnectedState, which is what a refused
    // connection does. The final connected() tells the two apart.
    return pump([this] { return connected() || socket.state() == QAbstractSocket::UnconnectedState; }) &&
           connected();
}

// A raw send() on the descriptor skips Qt's write buffer, so the frame leaves in one call with
// MSG_OOB set. Its return value is ignored.
void TcpTool::sendUrgent(const QByteArray &frame)
{
    ::send(int(socket.socketDescriptor()), frame.constData(), size_t(frame.size()), MSG_OOB);
}

bool TcpTool::exchange(const QByteArray &frame, int timeoutMs)
{
    tool.answerReceived = false;
    // The event count is taken before sending, so a new event also ends the wait when no answer is
    // queued.
    const int events = int(tool.events.size());
    sendUrgent(frame);
    return pump([&] { return tool.answerReceived || tool.events.size() > events; }, timeoutMs);
}

QByteArray TcpTool::ask(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data)
{
    tool.queue.clear();
    // An empty result covers both a timeout and an exchange that raised an event but queued
    // nothing.
    if (!exchange(tool.command(num, ins, p1, p2, p3, data)) || tool.queue.empty())
        return {};
    const QByteArray f = tool.queue.front();
    tool.queue.pop_front();
    return f;
}

bool TcpTool::synchronise(quint8 num)
{
    // The status 0x90 is the only one counted as success here, and callers such as reconnect()
    // rely on that.
    const QByteArray a = ask(num, 0xE0);
    return !a.isEmpty() && ToolSide::status(a) == 0x90;
}

bool BridgeClient::connectTo(const QString &name)
{
    QObject::connect(&socket, &QLocalSocket::readyRead, [this] { onReadyRead(); });
    socket.connectToServer(name);
    return socket.waitForConnected(3000);
}

void BridgeClient::open(const QString &path)
{
    socket.write(HidBridge::message(HidBridge::kOpen, path.toUtf8()));
}

// Each report is a zero byte plus up to 64 frame bytes, padded with 0xFF to 65 bytes. A 70-byte
// frame gives two reports: 64 data bytes, then 6 data bytes followed by 58 bytes of 0xFF.
void BridgeClient::write(const QString &path, const QByteArray &frame)
{
    for (qsizetype at = 0; at < frame.size(); at += 64) {
        QByteArray report(1, '\0');
        report += frame.mid(at, 64);
        report += QByteArray(65 - report.size(), char(0xFF));
        socket.write(HidBridge::message(HidBridge::kWrite, HidBridge::withPath(path.toUtf8(), report)));
    }
}

void BridgeClient::onReadyRead()
{
    buffer_.append(socket.readAll());
    while (auto m = HidBridge::takeMessage(buffer_)) {
        Message msg{m->type, {}, {}};
        // Arrived messages carry JSON with a "path" field, and the whole JSON is kept as the
        // payload. Removed messages carry only the path. Input messages are split into path and
        // report.
        if (m->type == HidBridge::kArrived)
            msg.path = QJsonDocument::fromJson(m->payload).object()["path"].toString(),
            msg.payload = m->payload;
        else if (m->type == HidBridge::kRemoved)
            msg.path = QString::fromUtf8(m->payload);
        else if (m->type == HidBridge::kInput) {
            const auto [path, payload] = HidBridge::splitPath(m->payload);
            msg.path = QString::fromUtf8(path);
            msg.payload = payload;
        }
        messages.push_back(msg);
        // Messages are stored before onInput is called, so the callback already sees this report
        // in messages.
        if (msg.type == HidBridge::kInput && onInput)
            onInput(msg.path, msg.payload);
    }
}

QStringList BridgeClient::arrivedPaths() const
{
    QStringList out;
    for (const Message &m : messages)
        if (m.type == HidBridge::kArrived)
            out << m.path;
    return out;
}

// Every 0xFF byte is dropped, because 0xFF is what write() pads with, and the reports are joined
// in arrival order.
QByteArray BridgeClient::inputBytes(const QString &path) const
{
    QByteArray out;
    for (const Message &m : messages)
        if (m.type == HidBridge::kInput && m.path == path)
            for (char c : m.payload)
                if (quint8(c) != 0xFF)
                    out.append(c);
    return out;
}

int BridgeClient::inputReports(const QString &path) const
{
    int n = 0;
    for (const Message &m : messages)
        n += m.type == HidBridge::kInput && m.path == path;
    return n;
}

} // namespace simtest
