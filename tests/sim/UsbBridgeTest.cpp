// Readers as USB devices on the HID bridge: arrival, reports, re-enumeration, plug and unplug.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "SimHarness.h"
#include "protocol/Codec.h"
#include "protocol/HidBridgeProtocol.h"

using namespace simtest;

namespace {

// Unique per process and per test, so bridges of runs going on in parallel don't share a name.
QString bridgeName(const char *test)
{
    return QStringLiteral("readersim-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(test);
}

// The payload of the nth kArrived message, counted from 0, as a JSON object; empty when fewer have
// arrived.
QJsonObject arrival(const BridgeClient &c, int nth = 0)
{
    int seen = 0;
    for (const auto &m : c.messages)
        if (m.type == HidBridge::kArrived && seen++ == nth)
            return QJsonDocument::fromJson(m.payload).object();
    return {};
}

} // namespace

TEST(UsbBridge, ReaderIsAHidDeviceWithPaddedReports)
{
    sim::FleetOptions o = fleetOptions("127.0.54.2", 2);
    // USB only: each of the two readers appears on the bridge as a device.
    o.host.ip = false;
    o.host.usb = true;
    o.usbName = bridgeName("reports");
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();

    BridgeClient c;
    ASSERT_TRUE(c.connectTo(o.usbName));
    ASSERT_TRUE(pump([&] { return c.arrivedPaths().size() == 2; }));
    const QJsonObject info = arrival(c);
    EXPECT_EQ(info["vendorId"].toInt(), 0xC016);
    EXPECT_EQ(info["productName"].toString(), "Reader V5.74 Mifare");
    EXPECT_EQ(info["outputReportLength"].toInt(), 65);
    EXPECT_EQ(info["serialNumber"].toString(), "025253000001");
    const QString path = info["path"].toString();

    ToolSide tool(testKey(), true);
    // The tool's receive path gets each report's bytes without the 0xFF padding.
    c.onInput = [&](const QString &p, const QByteArray &payload) {
        // Every input report carries 64 bytes. Reports for other paths are dropped, and all 0xFF
        // bytes are taken out before the tool sees them.
        EXPECT_EQ(payload.size(), 64);
        if (p != path)
            return;
        QByteArray bytes = payload;
        bytes.removeIf([](char ch) { return quint8(ch) == 0xFF; });
        tool.receive(bytes);
    };
    // Resets the queue and the flag, writes, and waits up to 3 s for a complete frame; returns
    // empty when none was queued.
    auto ask = [&](const QByteArray &frame) {
        tool.queue.clear();
        tool.answerReceived = false;
        c.write(path, frame);
        pump([&] { return tool.answerReceived; }, 3000);
        return tool.queue.empty() ? QByteArray() : tool.queue.front();
    };
    c.open(path);
    EXPECT_EQ(ToolSide::status(ask(tool.command(0, 0x54))), 0x90);
    ASSERT_EQ(ToolSide::status(ask(tool.command(1, 0xE0))), 0x90);
    // A long frame spans several output and input reports.
    const QByteArray echo(120, 'e');
    // 120 data bytes take more than one 64-byte report in each direction.
    EXPECT_EQ(ToolSide::data(ask(tool.write(1, 0xAC, 0, 0, echo))), echo);

    // Split: one byte per input report.
    ASSERT_EQ(fleet.execute("fault 1 split"), "ok");
    const int before = c.inputReports(path);
    const QByteArray a = ask(tool.command(1, 0x37, 0, 1));
    EXPECT_EQ(ToolSide::status(a), 0x90);
    // With split on, the count of input reports equals the byte count of the encoded answer 01 37
    // 00 90.
    EXPECT_EQ(c.inputReports(path) - before, EncodeFrame(QByteArray::fromHex("01370090")).size());
    EXPECT_TRUE(tool.events.isEmpty()) << tool.events.join(",").toStdString();

    // The bootloader: the device leaves and comes back as another device.
    EXPECT_EQ(ToolSide::status(ask(tool.command(1, 0x35))), 0x90);
    // After INS 35 the reader goes to its bootloader: a third arrival, Boot 1.2, under a new path,
    // and a removal of the old path.
    ASSERT_TRUE(pump([&] { return c.arrivedPaths().size() == 3; }));
    const QJsonObject boot = arrival(c, 2);
    EXPECT_EQ(boot["productName"].toString(), "Boot 1.2");
    EXPECT_NE(boot["path"].toString(), path);
    bool removed = false;
    for (const auto &m : c.messages)
        removed |= m.type == HidBridge::kRemoved && m.path == path;
    EXPECT_TRUE(removed);

    // Unplug and plug from the control channel.
    ASSERT_EQ(fleet.execute("usb 2 unplug"), "ok");
    // The last bridge message being a removal shows the unplug went through.
    ASSERT_TRUE(pump([&] { return c.messages.back().type == HidBridge::kRemoved; }));
    EXPECT_EQ(fleet.execute("usb 2 plug"), "ok");
    ASSERT_TRUE(pump([&] { return c.arrivedPaths().size() == 4; }));
}
