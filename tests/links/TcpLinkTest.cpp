// The IP link against peers on the loopback: frames on the wire, the urgent flag, the socket
// options, connection failures and the network guard.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FakeReader.h"
#include "links/ReceivePath.h"
#include "links/TcpLink.h"
#include "platform/NetworkGuard.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

struct Collected {
    QStringList debug;
    QStringList main;
    QByteArray received;
    void attach(Link &link)
    {
        QObject::connect(&link, &Link::debugLine, [this](const QString &l) { debug << l; });
        QObject::connect(&link, &Link::mainLine, [this](const QString &l) { main << l; });
        QObject::connect(&link, &Link::received, [this](const QByteArray &b) { received += b; });
    }
};

// Built once by EncodeFrame before any test runs; the tests send it unchanged and compare the
// peer's bytes against it byte for byte.
const QByteArray kBeepCommand = EncodeFrame(QByteArray::fromHex("0137000200"));

TEST(TcpLink, CommandAndAnswerOverTheLoopback)
{
    FakeReader reader;
    TcpLink link;
    link.setPort(reader.port());
    Collected seen;
    seen.attach(link);
    ReceivePath path;
    path.switches().protection = false;
    // Received bytes go straight into the path's parser, so hasFrames turns true only once a whole
    // answer has been parsed, not on the first chunk.
    QObject::connect(&link, &Link::received, &path, &ReceivePath::parseIncoming);

    // Starts at -1 so the check below proves that connectSocket wrote a duration through the
    // pointer.
    qint64 elapsed = -1;
    ASSERT_TRUE(link.connectSocket("127.0.0.1", &elapsed));
    EXPECT_GE(elapsed, 0);
    EXPECT_TRUE(link.isOpen());
    // Exactly these two lines: a successful connect writes nothing else to the debug stream.
    EXPECT_EQ(seen.debug, QStringList({"Connecting socket 127.0.0.1...", "Socket on 127.0.0.1 connected"}));

    const WriteResult r = link.write(kBeepCommand, {});
    EXPECT_TRUE(r.written);
    // Asserted so that takeFrame below never runs on an empty queue.
    ASSERT_TRUE(waitUntil([&] { return path.hasFrames(); }));
    EXPECT_EQ(reader.raw, kBeepCommand); // every byte arrives inline, urgent or not
    EXPECT_EQ(BytesToColonHex(path.takeFrame()), ":FD:01:37:00:90:3A");
}

TEST(TcpLink, FramesGoOutUrgentWithNoDelayAndKeepAlive)
{
    // A bare peer that does not read out-of-band data inline: the urgent byte is set apart.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so port 0 lets the kernel choose a free port; getsockname then reads the chosen port
    // back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);

    TcpLink link;
    link.setPort(ntohs(address.sin_port));
    ASSERT_TRUE(link.connectSocket("127.0.0.1"));
    // The link's handshake has already completed against the backlog of one, so accept returns the
    // waiting connection at once.
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    // The native descriptor lets the options be read straight from the kernel rather than through
    // the link.
    const int fd = int(link.descriptor());
    int value = 0;
    socklen_t size = sizeof value;
    ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    EXPECT_EQ(value, 1);
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, &size);
    EXPECT_EQ(value, 1);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &value, &size);
    // Keepalive timings are in seconds: 5 s idle before the first probe, then 1 s between probes.
    EXPECT_EQ(value, 5);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &value, &size);
    EXPECT_EQ(value, 1);

    link.write(kBeepCommand, {});
    // POLLPRI reports pending urgent data; the wait is bounded to 2000 ms.
    pollfd p{peer, POLLPRI, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char urgent = 0;
    // Without SO_OOBINLINE on this peer, the single TCP urgent byte is taken out of the stream and
    // read here on its own; it is the last byte of the send.
    ASSERT_EQ(::recv(peer, &urgent, 1, MSG_OOB), 1);
    EXPECT_EQ(urgent, kBeepCommand.back());
    char rest[64];
    // The ordinary read then yields the frame without that last byte; one recv is expected to
    // return all of it on the loopback.
    const ssize_t n = ::recv(peer, rest, sizeof rest, 0);
    EXPECT_EQ(QByteArray(rest, int(n)), kBeepCommand.chopped(1));

    // The card read/write test turns the urgent flag and the options off.
    link.setUrgent(false);
    link.setNoDelay(false);
    link.setKeepAlive(false);
    ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    EXPECT_EQ(value, 0);
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, &size);
    EXPECT_EQ(value, 0);
    link.write(kBeepCommand, {});
    QByteArray plain;
    ASSERT_TRUE(waitUntil([&] {
        // MSG_DONTWAIT keeps the predicate from blocking; zero or less just means nothing yet, and
        // pieces are appended until the whole frame is in.
        const ssize_t k = ::recv(peer, rest, sizeof rest, MSG_DONTWAIT);
        if (k > 0)
            plain += QByteArray(rest, int(k));
        return plain.size() >= kBeepCommand.size();
    }));
    EXPECT_EQ(plain, kBeepCommand);
    p = {peer, POLLPRI, 0};
    // A zero timeout polls once: POLLPRI stays clear because no urgent mark was sent.
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "no urgent data without the flag";
    ::close(peer);
    ::close(listener);
}

// Finds a loopback port with no listener by letting a temporary server bind port 0, then closing
// it before the port is returned.
quint16 portWhereNothingListens()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(TcpLink, ConnectingWhereNothingListensGivesUpAfterThreeSeconds)
{
    TcpLink link;
    link.setPort(portWhereNothingListens());
    Collected seen;
    seen.attach(link);
    EXPECT_FALSE(link.connectSocket("127.0.0.1"));
    EXPECT_FALSE(link.isOpen());
    ASSERT_FALSE(seen.debug.isEmpty());
    EXPECT_EQ(seen.debug.first(), "Connecting socket 127.0.0.1...");
    // The last debug line carries the socket error code after the address.
    EXPECT_EQ(seen.debug.last(), "*error connect socket / 127.0.0.1 (111)");
    EXPECT_TRUE(seen.debug.contains(" SocketStateClosed "));
    // In stateNumber, ConnectingState maps to 3: that state is kept out of the log, while the
    // closed state is written.
    EXPECT_FALSE(seen.debug.contains(" SocketState 3")) << "the connecting state is not logged";
    // It kept trying for the whole time, about every 100 ms.
    EXPECT_GT(link.connectionsStarted(), 10);
}

// Copies the current settings on construction, narrows the allowed ranges to the loopback block in
// SetUp and puts the copy back in TearDown, so later tests see the settings unchanged.
struct GuardedSettings : ::testing::Test {
    ToolSettings saved = ToolSettings::current();
    void SetUp() override
    {
        ToolSettings s = saved;
        s.allowedRanges = ToolSettings::parseRanges("127.0.0.0/8");
        ToolSettings::setCurrent(s);
    }
    void TearDown() override { ToolSettings::setCurrent(saved); }
};

TEST_F(GuardedSettings, RefusedAddressIsNeverContacted)
{
    TcpLink link;
    Collected seen;
    seen.attach(link);
    EXPECT_FALSE(link.connectSocket("192.168.111.111"));
    // The refusal is the only line, with no "Connecting socket", so the guard decides before any
    // socket is touched.
    EXPECT_EQ(seen.debug, QStringList({NetworkGuard::refusalText("192.168.111.111")}));
    EXPECT_EQ(link.connectionsStarted(), 0);
    EXPECT_EQ(link.stateNumber(), TcpLink::StateInvalid);

    // A send to that reader: the connect is refused and nothing is written.
    WriteContext context;
    context.address = "192.168.111.111";
    // write calls this when the link is closed; here it returns false because the guard refuses
    // the address again.
    context.connect = [&] { return link.connectSocket(context.address); };
    seen.debug.clear();
    const WriteResult r = link.write(kBeepCommand, context);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(seen.debug,
              QStringList({NetworkGuard::refusalText("192.168.111.111"), "ip non connecté 192.168.111.111"}));
    EXPECT_EQ(link.connectionsStarted(), 0);
}

TEST(TcpLink, PeerThatResetsClosesTheLinkAndTheNextSendReconnects)
{
    FakeReader reader;
    TcpLink link;
    link.setPort(reader.port());
    Collected seen;
    seen.attach(link);
    ASSERT_TRUE(link.connectSocket("127.0.0.1"));
    // Waits until the fake reader has accepted, so peer is set before it is aborted.
    ASSERT_TRUE(waitUntil([&] { return reader.peer != nullptr; }));
    // Created before the abort so that the closedFrom emission cannot be missed.
    QSignalSpy closed(&link, &TcpLink::closedFrom);
    reader.peer->abort(); // connection reset
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(seen.debug.last(), "Socket closed");

    // The send path reconnects through ConnectSocket, then writes.
    WriteContext context;
    context.address = "127.0.0.1";
    context.connect = [&] { return link.connectSocket(context.address); };
    // Cleared together with consumed so that the comparison below covers only bytes sent after the
    // reconnect.
    reader.raw.clear();
    reader.consumed = 0;
    // The link is closed at this point, so write goes through context.connect first and only then
    // sends the frame.
    EXPECT_TRUE(link.write(kBeepCommand, context).written);
    ASSERT_TRUE(waitUntil([&] { return reader.raw.size() >= kBeepCommand.size(); }));
    EXPECT_EQ(reader.raw, kBeepCommand);
}

TEST(TcpLink, PauseAfterTheWrite)
{
    FakeReader reader;
    TcpLink link;
    link.setPort(reader.port());
    ASSERT_TRUE(link.connectSocket("127.0.0.1"));
    QList<int> pauses;
    WriteContext context;
    // Records each requested pause instead of sleeping.
    context.delay = [&](int ms) { pauses << ms; };
    context.pauseAfterWrite = 12;
    context.pauseAfterStartByte = 99; // means nothing on this link
    context.pauseAfterEachReport = 98;
    link.write(kBeepCommand, context);
    // Only pauseAfterWrite is used, once per write; the start-byte and per-report pauses are
    // ignored by this link.
    EXPECT_EQ(pauses, QList<int>({12}));
}

TEST(TcpLink, SocketStateNumbers)
{
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::UnconnectedState, false), 0);
    // UnconnectedState gives 0 or 8 depending on the second argument; the other states are checked
    // only with it set.
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::UnconnectedState, true), 8);
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::HostLookupState, true), 9);
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::ConnectingState, true), 3);
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::ConnectedState, true), 5);
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::BoundState, true), 2);
    EXPECT_EQ(TcpLink::stateNumber(QAbstractSocket::ListeningState, true), 7);
}

} // namespace
