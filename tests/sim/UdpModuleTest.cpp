// The module's UDP port: search answers, MAC datagrams, IP configuration by MAC address, and
// broadcasts reaching every reader of a fleet.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <set>

#include "SimHarness.h"
#include "protocol/Codec.h"
#include "sim/core/ModuleDatagram.h"

using namespace simtest;

namespace {

// One datagram received: its sender and its bytes.
struct Reply {
    QHostAddress from;
    QByteArray bytes;
};

// Bound to an ephemeral loopback port, it keeps every datagram it gets in replies, in arrival
// order, until a test clears them.
class UdpTool {
public:
    UdpTool()
    {
        socket.bind(QHostAddress("127.0.0.1"), 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                replies.push_back({d.senderAddress(), d.data()});
            }
        });
    }
    // 30718 is the module's UDP port unless a fleet sets another, as the broadcast test does.
    void send(const QByteArray &d, const QString &to, quint16 port = 30718)
    {
        socket.writeDatagram(d, QHostAddress(to), port);
    }
    QUdpSocket socket;
    std::vector<Reply> replies;
};

// A MAC datagram: the header 000000F8, the 6-byte MAC of the module meant, then a reader frame.
// Answers start with 000000F9 and the MAC, so their frame begins at byte 10.
QByteArray macRequest(const QByteArray &mac, const QByteArray &frame)
{
    return QByteArray::fromHex("000000F8") + mac + frame;
}

} // namespace

TEST(UdpModule, SearchReachesEveryReaderOfAFleetOnceFromItsOwnAddress)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.51.2", 5), &error)) << error.toStdString();
    UdpTool u;
    // On loopback the broadcast is one query per address.
    for (int i = 2; i <= 6; ++i)
        u.send(QByteArray::fromHex("000000F6"), QStringLiteral("127.0.51.%1").arg(i));
    ASSERT_TRUE(pump([&] { return u.replies.size() >= 5; }));
    std::set<QString> from;
    for (const Reply &r : u.replies) {
        ASSERT_EQ(r.bytes.size(), 30);
        EXPECT_EQ(quint8(r.bytes[3]), 0xF7);
        const int index = r.from.toString().section(u'.', 3).toInt() - 1;
        EXPECT_EQ(r.bytes.mid(24, 6), fleet.reader(index)->core().module().mac)
            << r.from.toString().toStdString();
        from.insert(r.from.toString());
    }
    EXPECT_EQ(from.size(), 5u);
    EXPECT_FALSE(pump([&] { return u.replies.size() > 5; }, 150)); // each answered once
}

TEST(UdpModule, LoopbackBroadcastReachesEveryReader)
{
    sim::FleetOptions o = fleetOptions("127.0.51.20", 3);
    o.host.udpPort = 31718; // a port of its own: other fleets on this machine stay out of it
    // The fleet also listens on the loopback broadcast address, which the next assertion checks.
    o.broadcastListener = true;
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    ASSERT_TRUE(fleet.broadcastListening());
    UdpTool u;
    u.socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    // One query to the broadcast address must get an answer from each of the three readers, each
    // from its own address.
    u.send(QByteArray::fromHex("000000F6"), "127.255.255.255", 31718);
    ASSERT_TRUE(pump([&] { return u.replies.size() >= 3; }));
    std::set<QString> from;
    for (const Reply &r : u.replies)
        from.insert(r.from.toString());
    EXPECT_EQ(from, (std::set<QString>{"127.0.51.20", "127.0.51.21", "127.0.51.22"}));
    EXPECT_FALSE(pump([&] { return u.replies.size() > 3; }, 150));
}

TEST(UdpModule, MacDatagramReachesOnlyTheNamedReader)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.51.30", 5), &error)) << error.toStdString();
    const QByteArray mac3 = fleet.reader(3)->core().module().mac;
    UdpTool u;
    const QByteArray listage = sim::PlainMacFrame(0, 0x54, 0, 0, 0, {});
    for (int i = 30; i <= 34; ++i)
        u.send(macRequest(mac3, listage), QStringLiteral("127.0.51.%1").arg(i));
    ASSERT_TRUE(pump([&] { return !u.replies.empty(); }));
    EXPECT_FALSE(pump([&] { return u.replies.size() > 1; }, 150));
    ASSERT_EQ(u.replies.size(), 1u);
    const Reply &r = u.replies[0];
    EXPECT_EQ(r.from.toString(), "127.0.51.32");
    EXPECT_EQ(r.bytes.left(4), QByteArray::fromHex("000000F9"));
    EXPECT_EQ(r.bytes.mid(4, 6), mac3);
    // The answer frame is NUM 03, INS 54, LEN 00, status 90, although the request carried NUM 0.
    EXPECT_EQ(r.bytes.mid(10), EncodeFrame(QByteArray::fromHex("03540090")));
}

TEST(UdpModule, IpConfigurationByMacThenProtectedExchanges)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.51.40"), &error)) << error.toStdString();
    const QByteArray mac = fleet.reader(1)->core().module().mac;
    UdpTool u;
    ToolSide tool(testKey(), true);
    // Clears old replies and frames, sends the frame in a MAC datagram, and feeds the first reply
    // past its 10-byte header to the tool. Returns empty when there is no reply or no queued
    // frame.
    auto exchange = [&](const QByteArray &frame, const QString &to = "127.0.51.40") {
        u.replies.clear();
        tool.queue.clear();
        u.send(macRequest(mac, frame), to);
        if (!pump([&] { return !u.replies.empty(); }))
            return QByteArray();
        tool.receive(u.replies[0].bytes.mid(10));
        return tool.queue.empty() ? QByteArray() : tool.queue.front();
    };
    // The wizard's IP configuration, plain form (the mask's FF bytes go unstuffed), then reboot.
    const QByteArray cfg = QByteArray::fromHex("00") + mac +
                           QByteArray::fromHex("7F00312A"
                                               "FFFFFF00"
                                               "00000000"
                                               "00");
    tool.protect = false;
    ASSERT_EQ(ToolSide::status(exchange(sim::PlainMacFrame(1, 0xA9, 3, 0, 0x20, cfg))), 0x90);
    // Bytes 7 to 10 of the read-back data are the new ip, at the same offset as in cfg after 00
    // and the MAC.
    EXPECT_EQ(ToolSide::data(exchange(tool.command(1, 0x15, 6))).mid(7, 4), QByteArray::fromHex("7F00312A"));
    exchange(sim::PlainMacFrame(1, 0x01, 0, 0, 0, {}));
    // After its restart the reader answers on 127.0.49.42.
    ASSERT_TRUE(pump([&] {
        u.replies.clear();
        u.send(QByteArray::fromHex("000000F6"), "127.0.49.42");
        return pump([&] { return !u.replies.empty(); }, 50);
    }));
    EXPECT_EQ(u.replies[0].from.toString(), "127.0.49.42");
    EXPECT_EQ(fleet.reader(1)->address().toString(), "127.0.49.42");

    // Synchronisation and protected exchanges in the codec form, at the new address.
    tool.protect = true;
    const QString to = "127.0.49.42";
    // E0 goes first: it replaces rx with the new session value, which the protected commands after
    // it use.
    ASSERT_EQ(ToolSide::status(exchange(tool.command(1, 0xE0), to)), 0x90);
    ASSERT_EQ(ToolSide::status(exchange(tool.write(1, 0xA9, 1, 0, QByteArray::fromHex("00010002")), to)),
              0x90);
    // The four bytes written with A9 P1 1 read back with 15 P1 2.
    EXPECT_EQ(ToolSide::data(exchange(tool.command(1, 0x15, 2), to)), QByteArray::fromHex("00010002"));
    EXPECT_EQ(quint8(ToolSide::data(exchange(tool.command(1, 0xAC, 1), to))[0]), 8); // UDP interface

    EXPECT_TRUE(tool.events.isEmpty()) << tool.events.join(",").toStdString();
}

// Five datagrams get no answer: three bytes, a 000000F7 answer type, a 010000F6 query, a two-byte
// frame, and a frame for a MAC no reader has.
TEST(UdpModule, GarbageGetsNoAnswer)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.51.50"), &error)) << error.toStdString();
    const QByteArray mac = fleet.reader(1)->core().module().mac;
    UdpTool u;
    for (const QByteArray &d :
         {QByteArray::fromHex("000000"), QByteArray::fromHex("000000F7"), QByteArray::fromHex("010000F6"),
          macRequest(mac, QByteArray::fromHex("FD01")),
          macRequest(QByteArray::fromHex("000000000000"), sim::PlainMacFrame(0, 0x54, 0, 0, 0, {}))})
        u.send(d, "127.0.51.50");
    // A bad check byte is answered 0x51, as on every link.
    QByteArray bad = sim::PlainMacFrame(1, 0x37, 0, 1, 0, {});
    // Adding one to the last byte, the check byte, corrupts the frame; the char conversion wraps
    // 0xFF to 0x00.
    bad[bad.size() - 1] = char(bad.back() + 1);
    u.send(macRequest(mac, bad), "127.0.51.50");
    ASSERT_TRUE(pump([&] { return !u.replies.empty(); }));
    EXPECT_FALSE(pump([&] { return u.replies.size() > 1; }, 150));
    // 01 37 00 51 is NUM 1, INS 37, no data, status 0x51.
    EXPECT_EQ(u.replies[0].bytes.mid(10), EncodeFrame(QByteArray::fromHex("01370051")));
}
