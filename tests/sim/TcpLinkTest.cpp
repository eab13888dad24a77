// A reader over its TCP data port, driven like the tool drives it (urgent sends, the tool's
// receive path and session bookkeeping).
#include <gtest/gtest.h>

#include "SimHarness.h"
#include "sim/host/Fleet.h"

using namespace simtest;

namespace {

// Shorthands for the ToolSide frame accessors and hex literals used throughout this file.
quint8 status(const QByteArray &f)
{
    return ToolSide::status(f);
}
QByteArray data(const QByteArray &f)
{
    return ToolSide::data(f);
}
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Connects and synchronises; retries while the reader restarts.
bool reconnect(TcpTool &t, const QHostAddress &a)
{
    // Each attempt aborts the socket and clears the tool's receive buffer, so that half a frame
    // from a cut is not joined to the next answers. It then connects and synchronises NUM 1, and
    // pump repeats attempts for up to 5 s while the reader restarts.
    return pump(
        [&] {
            t.socket.abort();
            t.tool.buffer.clear();
            return t.connectTo(a) && t.synchronise(1);
        },
        5000);
}

} // namespace

TEST(TcpLink, ThousandProtectedExchangesWithEventsInStep)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.50.2"), &error)) << error.toStdString();
    TcpTool t;
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.50.2")));
    ASSERT_EQ(status(t.ask(0, 0x54)), 0x90);
    ASSERT_TRUE(t.synchronise(1));
    // A thousand protected commands (configuration writes and echoes, each answered in
    // protected form when it has data), with plain page reads and card events in between.
    for (int i = 0; i < 1000; ++i) {
        // Even i writes i as four zero-padded digits with INS 0xA9. Odd i echoes a 12-byte text: i
        // = 3 gives 3 × 7919 = 23757, padded to "23757#######".
        if (i % 2 == 0) {
            const QByteArray d = QByteArray::number(i).rightJustified(4, '0');
            ASSERT_EQ(status(t.ask(1, 0xA9, 1, 0, 4, d)), 0x90) << i;
        } else {
            const QByteArray echo = QByteArray::number(i * 7919).leftJustified(12, '#');
            ASSERT_EQ(data(t.ask(1, 0xAC, 0, 0, quint8(echo.size()), echo)), echo) << i;
        }
        // For i = 2, 6, 10 and so on, the value written in this same pass is read back (i = 2
        // gives "0002"). A card passage then pushes one unsolicited frame, whose third byte must
        // be 0x16.
        if (i % 4 == 2) {
            ASSERT_EQ(data(t.ask(1, 0x15, 2)), QByteArray::number(i).rightJustified(4, '0')) << i;
            // A card passes: an event arrives between two exchanges.
            ASSERT_EQ(fleet.execute(QStringLiteral("passage 1")), "ok");
            ASSERT_TRUE(pump([&] { return !t.tool.queue.empty(); })) << i;
            ASSERT_EQ(quint8(t.tool.queue.front()[2]), 0x16);
            t.tool.queue.clear();
        }
    }
    // No receive-path event, such as a checksum or flush error, may have occurred in the whole
    // run.
    EXPECT_TRUE(t.tool.events.isEmpty()) << t.tool.events.join(",").toStdString();
}

TEST(TcpLink, EveryFaultIsSeenByTheTool)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.50.3"), &error)) << error.toStdString();
    const QHostAddress a("127.0.50.3");
    TcpTool t;
    ASSERT_TRUE(reconnect(t, a));

    // Each fault is armed on the control side before one exchange. An empty toolEvent means the
    // answer must arrive whole and queued. Otherwise exactly one new event with that name must be
    // recorded.
    struct Case {
        const char *fault;
        const char *toolEvent; // "" = the answer is queued
    } cases[] = {
        {"badchecksum", "checksum"}, {"double", "flush"}, {"stray", "reception"}, {"split", ""},
        {"delay 150", ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 %1").arg(c.fault)), "ok");
        t.tool.queue.clear();
        t.reads.clear();
        const int events = int(t.tool.events.size());
        ASSERT_TRUE(t.exchange(t.tool.command(1, 0x15, 0))) << c.fault;
        if (QByteArray(c.toolEvent).isEmpty()) {
            ASSERT_EQ(t.tool.queue.size(), 1u) << c.fault;
            EXPECT_EQ(data(t.tool.queue.front()), QByteArray("Reader V5.74 Mifare"));
        } else {
            ASSERT_EQ(t.tool.events.size(), events + 1) << c.fault;
            EXPECT_EQ(t.tool.events.back(), c.toolEvent);
        }
        if (QByteArray(c.fault) == "split") {
            EXPECT_GE(t.reads.size(), 2u); // the frame travelled in pieces
        }
        // After each case the link is rebuilt, whatever state the fault left it in.
        ASSERT_TRUE(reconnect(t, a)) << c.fault; // resynchronise whatever happened
    }

    // No answer: the command is carried out, nothing comes back.
    ASSERT_EQ(fleet.execute("fault 1 noanswer"), "ok");
    // With noanswer the exchange times out after 300 ms, yet the beep counter proves the command
    // ran.
    EXPECT_FALSE(t.exchange(t.tool.command(1, 0x37, 0, 1), 300));
    EXPECT_EQ(fleet.reader(1)->core().unit(0).counters().beeps, 1);

    // Status 0x53: this exchange and the next fail until a new synchronisation.
    ASSERT_TRUE(t.synchronise(1));
    // After status53, both following exchanges report "sync-reader". Only a new synchronisation
    // lets the same write succeed.
    ASSERT_EQ(fleet.execute("fault 1 status53"), "ok");
    t.exchange(t.tool.write(1, 0xA9, 1, 0, hex("00000003")));
    EXPECT_EQ(t.tool.events.back(), "sync-reader");
    t.exchange(t.tool.write(1, 0xA9, 1, 0, hex("00000003")));
    EXPECT_EQ(t.tool.events.back(), "sync-reader");
    ASSERT_TRUE(t.synchronise(1));
    EXPECT_EQ(status(t.ask(1, 0xA9, 1, 0, 4, hex("00000003"))), 0x90);

    // A cut: half a frame, then the connection closes.
    ASSERT_EQ(fleet.execute("fault 1 cut"), "ok");
    // After a cut, the socket closes with nothing queued and part of a frame left in the buffer,
    // which is why reconnect() clears it.
    t.tool.queue.clear();
    t.sendUrgent(t.tool.command(1, 0x15, 0));
    ASSERT_TRUE(pump([&] { return t.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(t.tool.queue.empty());
    EXPECT_FALSE(t.tool.buffer.isEmpty());
    EXPECT_TRUE(reconnect(t, a));
}

// While the first client holds the reader, the second client's connection is closed. Once the
// first leaves, the second connects through pump's retries.
TEST(TcpLink, OneClientAtATime)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.50.4"), &error)) << error.toStdString();
    TcpTool first, second;
    ASSERT_TRUE(first.connectTo(QHostAddress("127.0.50.4")));
    ASSERT_EQ(status(first.ask(0, 0x54)), 0x90);
    second.connectTo(QHostAddress("127.0.50.4"));
    EXPECT_TRUE(pump([&] { return second.socket.state() == QAbstractSocket::UnconnectedState; }));
    first.socket.disconnectFromHost();
    EXPECT_TRUE(pump([&] { return second.connectTo(QHostAddress("127.0.50.4")); }));
    EXPECT_EQ(status(second.ask(0, 0x54)), 0x90);
}

// INS 0x35 restarts the reader into its bootloader ("Boot 1.2"). With refuse-record 2, the second
// 0xD0 record gets status 0x75, and after the 0x01 restart the reader is still in the bootloader.
TEST(TcpLink, FirmwareUpdateThroughTheBootloader)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.50.5"), &error)) << error.toStdString();
    const QHostAddress a("127.0.50.5");
    TcpTool t;
    ASSERT_TRUE(reconnect(t, a));
    ASSERT_EQ(status(t.ask(1, 0x35)), 0x90);
    // The reader restarts into its bootloader: the connection drops.
    ASSERT_TRUE(pump([&] { return t.socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(reconnect(t, a));
    EXPECT_EQ(data(t.ask(1, 0x15, 0)), QByteArray("Boot 1.2"));
    ASSERT_EQ(fleet.execute("fault 1 refuse-record 2"), "ok");
    EXPECT_EQ(status(t.ask(1, 0xD0, 0, 0, 3, hex("112233"))), 0x90);
    EXPECT_EQ(status(t.ask(1, 0xD0, 0, 0, 2, hex("4455"))), 0x75);
    EXPECT_EQ(status(t.ask(1, 0x01)), 0x90);
    ASSERT_TRUE(pump([&] { return t.socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(reconnect(t, a));
    EXPECT_EQ(data(t.ask(1, 0x15, 0)), QByteArray("Boot 1.2")); // refused: still in the bootloader

    // The whole package this time.
    EXPECT_EQ(status(t.ask(1, 0xD0, 0, 0, 3, hex("112233"))), 0x90);
    EXPECT_EQ(status(t.ask(1, 0xD1, 0, 0, 19, QByteArray("Reader V5.80 Mifare"))), 0x90);
    EXPECT_EQ(status(t.ask(1, 0x01)), 0x90);
    ASSERT_TRUE(pump([&] { return t.socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(reconnect(t, a));
    EXPECT_EQ(data(t.ask(1, 0x15, 0)), QByteArray("Reader V5.80 Mifare"));
    EXPECT_TRUE(t.tool.events.isEmpty()) << t.tool.events.join(",").toStdString();
}

// With no card, status is 0x71. Presenting a card pushes a frame carrying its serial then its
// type, with the card's status, and 0x64 then returns that status.
TEST(TcpLink, CardReadWriteAndControlEvents)
{
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.50.6"), &error)) << error.toStdString();
    TcpTool t;
    ASSERT_TRUE(reconnect(t, QHostAddress("127.0.50.6")));
    EXPECT_EQ(status(t.ask(1, 0x64)), 0x71);
    ASSERT_EQ(fleet.execute("card 1 present 0x97 type=5 serial=0411223344556677"), "ok");
    ASSERT_TRUE(pump([&] { return !t.tool.queue.empty(); }));
    EXPECT_EQ(data(t.tool.queue.front()), hex("0411223344556677"
                                              "05"));
    EXPECT_EQ(status(t.tool.queue.front()), 0x97);
    EXPECT_EQ(status(t.ask(1, 0x64)), 0x97);
    // Three bytes are written at P2 0x38 and read back through INS 0x11.
    EXPECT_EQ(status(t.ask(1, 0xA1, 0, 0x38, 3, hex("012CD2"))), 0x90);
    EXPECT_EQ(data(t.ask(1, 0x11, 0, 0x38, 3)), hex("012CD2"));
    // Each control line must push one frame, and the final card removal gives a frame whose third
    // byte is 0x17.
    for (const char *line :
         {"barcode 1 409", "fmi 1 0 3", "bluetooth 1 A0:B1:C2:D3:E4:F5", "card 1 remove"}) {
        t.tool.queue.clear();
        ASSERT_EQ(fleet.execute(line), "ok");
        ASSERT_TRUE(pump([&] { return !t.tool.queue.empty(); })) << line;
    }
    EXPECT_EQ(quint8(t.tool.queue.front()[2]), 0x17);
    EXPECT_TRUE(t.tool.events.isEmpty()) << t.tool.events.join(",").toStdString();
    // The state shows no beeps from these exchanges. An unknown reader number and an unknown fault
    // name both give "error:" replies.
    EXPECT_TRUE(fleet.execute("state 1").contains("\"beeps\":0"));
    EXPECT_TRUE(fleet.execute("card 9 remove").startsWith("error:"));
    EXPECT_TRUE(fleet.execute("fault 1 sideways").startsWith("error:"));
}
