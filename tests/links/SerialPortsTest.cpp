// Serial port naming on Linux (stable COM numbers, names sorted as text) and the notice of
// ports that appear and disappear.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <pty.h>
#include <unistd.h>

#include "platform/SerialPorts.h"
#include "support/Wait.h"

namespace {

TEST(SerialPorts, NumbersAreStableAndGivenInTheOrderFirstSeen)
{
    const int a = SerialPorts::numberFor("/dev/links-test-a");
    const int b = SerialPorts::numberFor("/dev/links-test-b");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(SerialPorts::numberFor("/dev/links-test-a"), a);
    EXPECT_EQ(SerialPorts::pathFor(a), "/dev/links-test-a");
    EXPECT_EQ(SerialPorts::nameFor(b), "COM" + QString::number(b));
    EXPECT_TRUE(SerialPorts::pathFor(0).isEmpty());
    EXPECT_TRUE(SerialPorts::pathFor(100000).isEmpty());
}

TEST(SerialPorts, ExtraPortsArePresentWhileTheyExistAndNamesSortAsText)
{
    int master1, slave1, master2, slave2;
    char name1[64], name2[64];
    // The first pseudo-terminal gets a number from 3 to 9, the second one past COM9, so that
    // the text order shows.
    int filler = 0;
    const auto fillTo = [&](int n) {
        while (SerialPorts::numberFor(QString("/dev/links-test-filler-%1").arg(filler++)) < n - 1) {
        }
    };
    ASSERT_EQ(::openpty(&master1, &slave1, name1, nullptr, nullptr), 0);
    fillTo(3);
    const int n1 = SerialPorts::numberFor(name1);
    fillTo(10);
    ASSERT_EQ(::openpty(&master2, &slave2, name2, nullptr, nullptr), 0);
    const int n2 = SerialPorts::numberFor(name2);
    const QStringList extra{name1, name2, "/dev/links-test-absent"};
    const bool textOrderShows = n1 >= 2 && n1 < 10 && n2 >= 10; // the pseudo-terminal may be known already

    QStringList paths;
    for (const SerialPortEntry &e : SerialPorts::present(extra))
        paths << e.path;
    EXPECT_TRUE(paths.contains(name1));
    EXPECT_TRUE(paths.contains(name2));
    EXPECT_FALSE(paths.contains("/dev/links-test-absent"));

    const QStringList names = SerialPorts::EnumerateSerialPorts(extra);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    if (textOrderShows) {
        EXPECT_LT(names.indexOf("COM" + QString::number(n2)), names.indexOf("COM" + QString::number(n1)))
            << "COM1x sorts before COM2..COM9";
    }
    ::close(slave1);
    ::close(master1);
    ::close(slave2);
    ::close(master2);
}

TEST(SerialPorts, UnitMaskOfAPortName)
{
    EXPECT_EQ(SerialPorts::unitMask("COM3"), 860704579u);
    EXPECT_EQ(SerialPorts::unitMask("COM12"), SerialPorts::unitMask("COM1"));
}

TEST(SerialPortWatcher, NoticesAPseudoTerminalThatComesAndGoes)
{
    // The extra port is a link to a pseudo-terminal, as the virtual reader publishes them.
    QTemporaryDir dir;
    const QString link = dir.filePath("com-a");
    SerialPortWatcher watcher(QStringList{link}, nullptr);
    QSignalSpy arrived(&watcher, &SerialPortWatcher::portArrived);
    QSignalSpy removed(&watcher, &SerialPortWatcher::portRemoved);

    int master, slave;
    char name[64];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    ASSERT_TRUE(QFile::link(QString(name), link));
    ASSERT_TRUE(testsupport::waitUntil([&] { return arrived.size() == 1; }));
    const auto port = arrived.first().first().value<SerialPortEntry>();
    EXPECT_EQ(port.path, link);
    EXPECT_EQ(port.label(), port.name + " (" + link + ")");
    EXPECT_EQ(SerialPorts::pathFor(port.number), link);

    // The other side closes: the pseudo-terminal goes away, the link is left dangling.
    ::close(master);
    ASSERT_TRUE(testsupport::waitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed.first().first().value<SerialPortEntry>().number, port.number);
}

} // namespace
