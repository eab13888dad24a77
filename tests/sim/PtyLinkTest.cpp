// A reader on its pseudo-terminal, opened like the tool opens a COM port.
#include <gtest/gtest.h>

#include <QSerialPort>

#include "SimHarness.h"

using namespace simtest;

// IP is turned off and a pty turned on, then the port is opened at 57600 baud, 8 data bits, no
// parity, one stop bit and no flow control.
TEST(PtyLink, SerialExchangesOnThePrintedPath)
{
    sim::FleetOptions o = fleetOptions("127.0.53.2");
    o.host.ip = false;
    o.host.pty = true;
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    const QString path = fleet.reader(1)->ptyPath();
    ASSERT_TRUE(path.startsWith("/dev/pts/"));
    EXPECT_TRUE(fleet.reader(1)->describe().contains("pty=" + path));

    QSerialPort port(path);
    port.setBaudRate(57600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    ToolSide tool(testKey(), true);
    QObject::connect(&port, &QSerialPort::readyRead, [&] { tool.receive(port.readAll()); });
    // The queue and flag are reset, then the answer is awaited. If nothing arrives in time, an
    // empty array comes back and the status and data checks fail.
    auto ask = [&](const QByteArray &frame) {
        tool.queue.clear();
        tool.answerReceived = false;
        port.write(frame.left(1)); // start byte first, as with a pause after it
        port.write(frame.mid(1));
        pump([&] { return tool.answerReceived; });
        return tool.queue.empty() ? QByteArray() : tool.queue.front();
    };
    EXPECT_EQ(ToolSide::status(ask(tool.command(0, 0x54))), 0x90);
    EXPECT_EQ(ToolSide::status(ask(tool.command(1, 0xE0))), 0x90);
    // Fifty round trips, each writing a different text ("1000" to "1049") and reading it back, so
    // a stale answer cannot pass.
    for (int i = 0; i < 50; ++i) {
        const QByteArray d = QByteArray::number(1000 + i);
        ASSERT_EQ(ToolSide::status(ask(tool.write(1, 0xA9, 1, 0, d))), 0x90);
        ASSERT_EQ(ToolSide::data(ask(tool.command(1, 0x15, 2))), d);
    }
    EXPECT_EQ(ToolSide::data(ask(tool.command(1, 0xAC, 1))).left(1), QByteArray(1, 2)); // serial link
    EXPECT_TRUE(tool.events.isEmpty()) << tool.events.join(",").toStdString();

    // Split answers still reach the tool whole.
    ASSERT_EQ(fleet.execute("fault 1 split"), "ok");
    // The piece count is taken before the fault is armed. The split answer must then arrive in at
    // least two reads yet still parse as one frame.
    const int pieces = tool.pieces;
    EXPECT_EQ(ToolSide::data(ask(tool.command(1, 0x15, 0))), QByteArray("Reader V5.74 Mifare"));
    EXPECT_GE(tool.pieces - pieces, 2);
}
