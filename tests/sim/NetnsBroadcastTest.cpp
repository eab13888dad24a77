// A real broadcast on a virtual network: readers in the test-host namespace, bound to their
// own addresses on its veth interface, all receive a datagram sent to the subnet's broadcast
// address and each answers from its own address. Runs only inside the test namespace
// (READERDESK_TEST_NETNS, see scripts/netns.sh).
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <set>

#include "SimHarness.h"
#include "sim/core/ModuleDatagram.h"

using namespace simtest;

namespace {

const char *kHosts[] = {"192.168.77.61", "192.168.77.62", "192.168.77.63"};
constexpr quint16 kPort = 31818; // a port of its own in the shared host namespace

bool inHosts(const QString &ns, const QStringList &command)
{
    return QProcess::execute("ip", QStringList{"netns", "exec", ns} + command) == 0;
}

} // namespace

TEST(NetnsBroadcast, ReadersOnAVethAnswerTheSubnetBroadcast)
{
    const QString ns = qEnvironmentVariable("READERDESK_TEST_NETNS");
    if (ns.isEmpty())
        GTEST_SKIP() << "no test-host namespace (run through scripts/netns.sh)";
    for (const char *h : kHosts)
        ASSERT_TRUE(inHosts(ns, {"ip", "addr", "replace", QString(h) + "/24", "dev", "vt1"}));

    QProcess sim;
    sim.start("ip",
              {"netns", "exec", ns, READERDESK_BIN_DIR "/readersim", "--address", kHosts[0], "--count", "3",
               "--udp-port", QString::number(kPort), "--tcp-port", "31819", "--telnet-port", "31820"});
    QByteArray out;
    ASSERT_TRUE(pump(
        [&] {
            out += sim.readAllStandardOutput();
            return out.contains("ready") || sim.state() == QProcess::NotRunning;
        },
        10000))
        << sim.readAllStandardError().toStdString();
    ASSERT_TRUE(out.contains("ready")) << sim.readAllStandardError().toStdString();

    QUdpSocket u;
    ASSERT_TRUE(u.bind(QHostAddress("192.168.77.1"), 0));
    std::vector<QNetworkDatagram> replies;
    QObject::connect(&u, &QUdpSocket::readyRead, [&] {
        while (u.hasPendingDatagrams())
            replies.push_back(u.receiveDatagram());
    });
    u.writeDatagram(QByteArray::fromHex("000000F6"), QHostAddress("192.168.77.255"), kPort);
    ASSERT_TRUE(pump([&] { return replies.size() >= 3; }));
    EXPECT_FALSE(pump([&] { return replies.size() > 3; }, 200));
    std::set<QString> from;
    for (const auto &r : replies)
        from.insert(r.senderAddress().toString());
    EXPECT_EQ(from, (std::set<QString>{kHosts[0], kHosts[1], kHosts[2]}));

    // A MAC datagram to the broadcast address: only the named module answers.
    replies.clear();
    const QByteArray mac2 = QByteArray::fromHex("025253000002");
    u.writeDatagram(QByteArray::fromHex("000000F8") + mac2 + sim::PlainMacFrame(0, 0x54, 0, 0, 0, {}),
                    QHostAddress("192.168.77.255"), kPort);
    ASSERT_TRUE(pump([&] { return !replies.empty(); }));
    EXPECT_FALSE(pump([&] { return replies.size() > 1; }, 200));
    EXPECT_EQ(replies[0].senderAddress().toString(), kHosts[1]);
    EXPECT_EQ(replies[0].data().mid(4, 6), mac2);

    sim.terminate();
    sim.waitForFinished(5000);
    for (const char *h : kHosts)
        inHosts(ns, {"ip", "addr", "del", QString(h) + "/24", "dev", "vt1"});
}
