// The links and the receive path against the virtual reader: every fault it can commit on
// an answer (split, two frames in one write, stray bytes, a bad checksum, a connection cut
// mid-frame), over TCP, a pseudo-terminal and the USB bridge, with the protection on.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSignalSpy>

#include "links/BridgeHidBackend.h"
#include "links/ReceivePath.h"
#include "links/SerialLink.h"
#include "links/TcpLink.h"
#include "links/UsbLink.h"
#include "platform/SerialPorts.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "sim/host/Fleet.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Loopback reader host with the broadcast listener off. keyFromSettings gives the reader the same
// key that Tool::send takes from ToolSettings::current().
sim::FleetOptions options(const QString &address)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);

    o.host.restartMs = 60;
    o.broadcastListener = false;
    o.keyFromSettings = true; // the tool's key
    return o;
}

// The tool side of one link: commands built like the send path, answers through the receive
// path, session values kept as the send path keeps them.
struct Tool {
    // The link is borrowed, not owned, and must outlive the Tool.
    Link &link;
    ReceivePath path;
    QStringList debug;
    int answers = 0;
    SystemRandom random;

    explicit Tool(Link &l) : link(l)
    {
        // Bytes received go straight into the receive path. Each answerReceived adds one to
        // answers.
        QObject::connect(&link, &Link::received, &path, &ReceivePath::parseIncoming);
        QObject::connect(&path, &ReceivePath::debugLine, [this](const QString &s) { debug << s; });
        QObject::connect(&link, &Link::debugLine, [this](const QString &s) { debug << s; });
        QObject::connect(&path, &ReceivePath::answerReceived, [this] { ++answers; });
    }
    // Sends one command (protected when the send path would) and waits for the first answer.
    bool send(quint8 num, quint8 ins, quint8 p1 = 0, quint8 p2 = 0, quint8 p3 = 0,
              const QByteArray &data = {})
    {
        // The rule is the send path's: a command is protected when it carries data (P3 not 0) or
        // is the sync instruction.
        const bool protect = p3 != 0 || ins == kInsSync;
        // rx is handed to BuildCommandFrame and then written back, so the next protected frame
        // uses the next session value.
        quint16 rx = path.rx();
        const QByteArray frame =
            BuildCommandFrame(num, ins, p1, p2, p3, data, protect, rx, ToolSettings::current().key, random);
        path.setRx(rx);
        const int before = answers;
        link.write(frame, {});
        // Returns whether at least one more answer was signalled within 3 s. It does not check
        // whether the answer was queued.
        return waitUntil([&] { return answers > before; }, 3000);
    }
    QList<quint8> queuedIns()
    {
        QList<quint8> out;
        // Drains the queue. Byte 2 of a frame is its instruction, after the start byte and the
        // number.
        while (path.hasFrames())
            out << quint8(path.takeFrame().at(2));
        return out;
    }
};

struct SimTcp : ::testing::Test {
    sim::Fleet fleet;
    TcpLink link;
    // tool is declared after link, so it is destroyed first while link is still alive.
    std::unique_ptr<Tool> tool;
    QString address;

    // One reader address per test: the tests run in parallel.
    static QString addressOf(const std::string &test)
    {
        // The index of the test's name picks the last octet: the first name gives 10 and the
        // second 11. A name not in the list gets 17.
        static const std::vector<std::string> tests = {"ProtectedCommandAndAnswer",
                                                       "SplitAnswerIsOneFrame",
                                                       "TwoFramesInOneWriteAreBothQueued",
                                                       "StrayBytesBeforeTheAnswerAreSkipped",
                                                       "BadChecksumEndsTheWaitWithoutQueueing",
                                                       "SessionLostAsksForResynchronisation",
                                                       "ConnectionCutMidFrame"};
        const auto at = std::find(tests.begin(), tests.end(), test);
        return QStringLiteral("127.0.61.%1").arg(10 + int(at - tests.begin()));
    }

    void SetUp() override
    {
        address = addressOf(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QString error;
        ASSERT_TRUE(fleet.start(options(address), &error)) << error.toStdString();
        tool = std::make_unique<Tool>(link);
        ASSERT_TRUE(link.connectSocket(address));
        // The sync starts a new session on both sides. Its queued answer is drained, so each test
        // starts with an empty queue.
        ASSERT_TRUE(tool->send(1, kInsSync)); // a new session on both sides
        ASSERT_EQ(tool->queuedIns(), QList<quint8>({kInsSync}));
        tool->debug.clear();
    }
    // Each fault applies to reader 1, the only reader started.
    void fault(const char *name) { ASSERT_EQ(fleet.execute(QString("fault 1 %1").arg(name)), "ok"); }
};

TEST_F(SimTcp, ProtectedCommandAndAnswer)
{
    const QByteArray echo = "0123456789";
    ASSERT_TRUE(tool->send(1, 0xAC, 0, 0, quint8(echo.size()), echo));
    ASSERT_EQ(tool->path.queuedCount(), 1);
    const QByteArray answer = tool->path.takeFrame();
    // Byte 3 holds the data length and the data starts at byte 4.
    EXPECT_EQ(answer.mid(4, quint8(answer[3])), echo);
    EXPECT_FALSE(tool->debug.join('\n').contains("Erreur de synchro"));
}

TEST_F(SimTcp, SplitAnswerIsOneFrame)
{
    fault("split");
    ASSERT_TRUE(tool->send(1, 0x37, 0, 2, 0));
    EXPECT_EQ(tool->queuedIns(), QList<quint8>({0x37}));
}

TEST_F(SimTcp, TwoFramesInOneWriteAreBothQueued)
{
    fault("double");
    ASSERT_TRUE(tool->send(1, 0x37, 0, 2, 0));
    // A single write carries two answers. Both are queued, and no FLUSH appears in the debug log.
    ASSERT_TRUE(waitUntil([&] { return tool->answers >= 2; }));
    EXPECT_EQ(tool->queuedIns(), QList<quint8>({0x37, 0x37}));
    EXPECT_FALSE(tool->debug.join('\n').contains("FLUSH"));
}

TEST_F(SimTcp, StrayBytesBeforeTheAnswerAreSkipped)
{
    fault("stray");
    ASSERT_TRUE(tool->send(1, 0x37, 0, 2, 0));
    EXPECT_EQ(tool->queuedIns(), QList<quint8>({0x37}));
    // Bytes before the start of the answer are logged as a receive error and skipped.
    ASSERT_FALSE(tool->debug.filter("-erreur reception : ").isEmpty());
}

TEST_F(SimTcp, BadChecksumEndsTheWaitWithoutQueueing)
{
    fault("badchecksum");
    // send still succeeds, so answerReceived was signalled even though the bad frame was not
    // queued.
    ASSERT_TRUE(tool->send(1, 0x37, 0, 2, 0));
    EXPECT_TRUE(tool->queuedIns().isEmpty());
    EXPECT_TRUE(tool->debug.contains("---- ERREUR CHECKSUM ---"));
    // The session moved on with the frame: the next protected exchange still works.
    ASSERT_TRUE(tool->send(1, 0xAC, 0, 0, 2, "ok"));
    EXPECT_EQ(tool->queuedIns(), QList<quint8>({0xAC}));
}

TEST_F(SimTcp, SessionLostAsksForResynchronisation)
{
    QSignalSpy lost(&tool->path, &ReceivePath::sessionLost);
    fault("status53");
    ASSERT_TRUE(tool->send(1, 0x37, 0, 2, 0));
    // Status 53 from the reader emits sessionLost once and queues nothing.
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(tool->debug.contains("-Erreur de synchro (lecteur)"));
    EXPECT_TRUE(tool->queuedIns().isEmpty());
}

TEST_F(SimTcp, ConnectionCutMidFrame)
{
    QSignalSpy closed(&link, &TcpLink::closedFrom);
    fault("cut");
    const int before = tool->answers;
    // The frame is written directly, not through Tool::send, so nothing waits for an answer that
    // will never come.
    link.write(EncodeFrame(QByteArray::fromHex("0137000200")), {});
    ASSERT_TRUE(closed.wait(3000));
    EXPECT_EQ(tool->answers, before) << "half a frame is no answer";
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(tool->debug.contains("Socket closed"));
    // The partial frame left in the buffer stays within kLongestRawFrame.
    EXPECT_LE(tool->path.buffer().size(), ReceivePath::kLongestRawFrame);
}

TEST(SimPty, CommandAndAnswerOverThePseudoTerminal)
{
    sim::Fleet fleet;
    sim::FleetOptions o = options("127.0.61.3");
    o.host.pty = true;
    o.host.ip = false;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    SerialLink link;
    link.setComNumber(SerialPorts::numberFor(fleet.reader(1)->ptyPath()));
    ASSERT_TRUE(link.open());
    Tool tool(link);
    ASSERT_TRUE(tool.send(1, kInsSync));
    // The fault is set only after the sync exchange, so only the AC command's answer is doubled.
    ASSERT_EQ(fleet.execute("fault 1 double"), "ok");
    ASSERT_TRUE(tool.send(1, 0xAC, 0, 0, 3, "abc"));
    // Three answers are expected: the sync answer and two copies of AC.
    ASSERT_TRUE(waitUntil([&] { return tool.answers >= 3; }));
    // Both copies of the answer come through, each protected with its own session value.
    EXPECT_EQ(tool.queuedIns(), QList<quint8>({kInsSync, 0xAC, 0xAC}));
    EXPECT_FALSE(tool.debug.join('\n').contains("Erreur de synchro"));
}

TEST(SimUsb, CommandAndAnswerOverTheBridge)
{
    sim::Fleet fleet;
    sim::FleetOptions o = options("127.0.61.4");
    o.host.usb = true;
    o.host.ip = false;
    // The process id makes the bridge name unique, so test processes running in parallel do not
    // share a device.
    o.usbName = QString("links-sim-usb-%1").arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    UsbLink link(std::make_unique<BridgeHidBackend>(o.usbName));
    // The bridge device appears only after the fleet has started, so the test waits for it before
    // enumerating.
    ASSERT_TRUE(waitUntil([&] { return !link.enumerate().empty(); }));
    const HidDeviceInfo info = link.enumerate().front();
    EXPECT_EQ(info.vendorId, 0xC016);
    ASSERT_TRUE(link.openDevice(info));
    Tool tool(link);
    ASSERT_TRUE(tool.send(1, kInsSync));
    // A long command spread over several reports.
    const QByteArray echo(120, 'x');
    // The 120-byte command is spread over several reports.
    ASSERT_TRUE(tool.send(1, 0xAC, 0, 0, quint8(echo.size()), echo));
    const QList<quint8> ins = tool.queuedIns();
    EXPECT_EQ(ins, QList<quint8>({kInsSync, 0xAC}));

    // Unplugged: the device is freed.
    QSignalSpy failed(&link, &UsbLink::deviceFailed);
    // After the unplug, deviceFailed is emitted within 2 s and the link is no longer open.
    ASSERT_EQ(fleet.execute("usb 1 unplug"), "ok");
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_FALSE(link.isOpen());
}

} // namespace
