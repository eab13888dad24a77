// The serial link against a pseudo-terminal: port settings, frames on the wire, the pause
// after the start byte, received bytes, and a port that disappears or cannot be opened.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "links/SerialLink.h"
#include "platform/SerialPorts.h"
#include "protocol/Codec.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// A pseudo-terminal pair: the test holds the master, the link opens the slave by its path.
struct Pty {
    // The master side of the pair. It is -1 when openpty failed or after closeMaster.
    int master = -1;
    QString path;
    Pty()
    {
        int slave = -1;
        char name[128] = {};
        // On failure, path stays empty, and SetUp asserts on that.
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            ::close(slave);
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        // closeMaster sets master to -1, so the destructor never closes it twice.
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // What the link wrote so far (waits up to `ms` for the first byte).
    QByteArray read(int ms = 1000)
    {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        // The call waits up to ms only for the first byte and then drains what is there. It
        // returns empty on timeout, and with ms 0 it returns only bytes already waiting.
        if (::poll(&p, 1, ms) <= 0)
            return out;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            out += QByteArray(buffer, int(n));
        return out;
    }
    // The call polls with no wait until count bytes are gathered. If waitUntil gives up first, the
    // result is shorter.
    QByteArray readAtLeast(qsizetype count)
    {
        QByteArray out;
        waitUntil([&] {
            out += read(0);
            return out.size() >= count;
        });
        return out;
    }
};

// The link opens the slave through the COM number given to its path. debugLine text and received
// bytes are collected for the checks.
struct SerialFixture : ::testing::Test {
    Pty pty;
    SerialLink link;
    QStringList debug;
    QByteArray received;
    int number = 0;

    void SetUp() override
    {
        ASSERT_FALSE(pty.path.isEmpty());
        number = SerialPorts::numberFor(pty.path);
        link.setComNumber(number);
        QObject::connect(&link, &Link::debugLine, [this](const QString &l) { debug << l; });
        QObject::connect(&link, &Link::received, [this](const QByteArray &b) { received += b; });
    }
};

const QByteArray kBeepCommand = EncodeFrame(QByteArray::fromHex("0137000200"));

TEST_F(SerialFixture, OpensAt57600EightNoneOneWithoutFlowControl)
{
    ASSERT_TRUE(link.open());
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(debug, QStringList({"ComPort" + QString::number(number) + " ouvert"}));

    // The slave is opened separately to read back the termios settings that the link applied.
    const int fd = ::open(pty.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B57600));
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    // These checks expect no parity, one stop bit and no RTS/CTS.
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(0));

    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(debug.last(), "ComPort" + QString::number(number) + " fermé");
}

TEST_F(SerialFixture, FrameOutAndBytesIn)
{
    ASSERT_TRUE(link.open());
    // A default WriteContext writes the whole frame at once, with no pause.
    EXPECT_TRUE(link.write(kBeepCommand, {}).written);
    EXPECT_EQ(pty.readAtLeast(kBeepCommand.size()), kBeepCommand);

    // Bytes written on the master come out of received unchanged and unparsed.
    const QByteArray answer = QByteArray::fromHex("FD013700903A");
    ASSERT_EQ(::write(pty.master, answer.constData(), size_t(answer.size())), answer.size());
    ASSERT_TRUE(waitUntil([&] { return received.size() >= answer.size(); }));
    EXPECT_EQ(received, answer);
}

TEST_F(SerialFixture, PauseAfterTheStartByte)
{
    ASSERT_TRUE(link.open());
    QByteArray seenDuringPause;
    QList<int> pauses;
    WriteContext context;
    context.pauseAfterStartByte = 20;
    // The link calls delay once, with 20. Neither 98 nor 97 reaches it.
    context.pauseAfterEachReport = 98; // means nothing on this link
    context.pauseAfterWrite = 97;
    // The delay reads what is already on the wire during the pause. That must be only the start
    // byte.
    context.delay = [&](int ms) {
        pauses << ms;
        seenDuringPause = pty.read(1000);
    };
    link.write(kBeepCommand, context);
    EXPECT_EQ(pauses, QList<int>({20}));
    EXPECT_EQ(seenDuringPause, QByteArray(1, char(0xFD))) << "the start byte goes out alone first";
    // The rest of the frame follows after the pause.
    EXPECT_EQ(pty.readAtLeast(kBeepCommand.size() - 1), kBeepCommand.mid(1));
}

TEST_F(SerialFixture, NothingIsWrittenWhileClosed)
{
    // While the port is closed, write reports nothing written, and the timeout text still names
    // the COM number.
    EXPECT_FALSE(link.write(kBeepCommand, {}).written);
    EXPECT_TRUE(pty.read(50).isEmpty());
    EXPECT_EQ(link.timeoutMessage(),
              "->com" + QString::number(number) + " : pas de réponse / aucun lecteur trouvé");
}

TEST_F(SerialFixture, PortThatDisappearsIsClosed)
{
    ASSERT_TRUE(link.open());
    QSignalSpy changes(&link, &Link::openChanged);
    // Closing the master makes the slave unusable. Within 3 s the link closes itself and emits a
    // single openChanged(false).
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }, 3000));
    EXPECT_EQ(debug.last(), "ComPort" + QString::number(number) + " fermé");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.first().first().toBool());
}

TEST(SerialLink, PortThatCannotBeOpenedStaysClosed)
{
    SerialLink link;
    QStringList debug;
    QObject::connect(&link, &Link::debugLine, [&](const QString &l) { debug << l; });
    link.setComNumber(SerialPorts::numberFor("/dev/links-test-no-such-port"));
    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.isOpen());
    // A failed open adds no debug line.
    EXPECT_TRUE(debug.isEmpty());
    link.setComNumber(250); // never seen
    EXPECT_FALSE(link.open());
}

} // namespace
