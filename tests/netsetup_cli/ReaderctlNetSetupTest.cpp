// readerctl udp, xport and server against virtual readers running in this process on the
// loopback: what they print, their JSON and their exit codes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <memory>

#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using testsupport::waitUntil;

// Holds what one readerctl run left behind. exit stays -1 when the run was killed for not ending,
// and is -2 after a crash, so neither can pass for a real exit code.
struct Result {
    int exit = -1;
    QString out;
    QString err;
};

// Runs readerctl while this process's event loop keeps the virtual readers answering.
Result Readerctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    Result r;
    // Polls the process state for at most 60000 ms instead of blocking in
    // QProcess::waitForFinished. A blocking wait would stall the virtual readers that share this
    // process.
    if (!waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        // On timeout the process is killed and reaped before returning, so no readerctl outlives
        // the test. out stays empty and err says why.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("readerctl did not end");
        return r;
    }
    // QProcess gives no meaningful exit code for a crash, so a non-normal exit is recorded as -2.
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are read once, after the process has ended, so each holds everything that was
    // printed.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Formats a run for assertion messages: the exit code, then stdout and stderr under markers. A
// failure then shows what readerctl actually printed.
QString Show(const Result &r)
{
    // The two-argument arg() replaces %2 and %3 in one pass, so a "%3" inside the captured output
    // is not taken as a marker.
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exit).arg(r.out, r.err);
}

QJsonObject Json(const Result &r)
{
    // Output that is not a JSON object gives an empty QJsonObject. The field checks then fail
    // cleanly instead of crashing.
    return QJsonDocument::fromJson(r.out.trimmed().toUtf8()).object();
}

// Readers whose modules hear the broadcasts of their /24 loopback network on `udpPort`.
std::unique_ptr<sim::Fleet> Readers(const QString &address, quint16 udpPort)
{
    // Each test passes its own 127.0.x.2 address and UDP port (151/32161, 152/32162 and so on).
    // Fleets in different tests then neither share a broadcast network nor a port.
    return testsupport::StartFleet(address, [udpPort](sim::FleetOptions &o) {
        o.host.udpPort = udpPort;
        o.broadcastListener = true;
    });
}

QStringList Udp(const QStringList &args, quint16 port, const QString &broadcast)
{
    return QStringList{QStringLiteral("udp")} + args +
           QStringList{QStringLiteral("--udp-port"), QString::number(port), QStringLiteral("--broadcast"),
                       broadcast};
}

TEST(ReaderctlUdp, SendByMac)
{
    const auto fleet = Readers(QStringLiteral("127.0.151.2"), 32161);
    // The broadcast address is the .255 of the fleet's /24, and the port is the one the modules
    // were told to listen on.
    const Result r = Readerctl(Udp({"send", "--mac", "02-52-53-00-00-01", ":37:00:02:00", "--json"}, 32161,
                                   QStringLiteral("127.0.151.255")));
    // ASSERT, not EXPECT: the JSON checks below mean nothing unless the run succeeded.
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonObject o = Json(r);
    EXPECT_TRUE(o["success"].toBool());
    EXPECT_EQ(o["status"].toInt(), 0x90);
    // The MAC was given with dashes and comes back in the colon form.
    EXPECT_EQ(o["mac"].toString(), QStringLiteral(":02:52:53:00:00:01"));
    EXPECT_EQ(fleet->reader(1)->state()["beeps"].toInt(), 2);
    // The trace of the UDP answer goes to stderr, which keeps stdout parseable as a single JSON
    // document.
    EXPECT_TRUE(r.err.contains(QStringLiteral("-réponse udp de 127.0.151.2"))) << Show(r).toStdString();

    // A refusal is said in French (no card on the reader).
    const Result refused = Readerctl(
        Udp({"send", "--mac", "02-52-53-00-00-01", ":64:00:00:00"}, 32161, QStringLiteral("127.0.151.255")));
    // Exit 1 marks a reader-side failure (a refusal, no answer). UsageErrors checks that bad
    // arguments give 2 instead.
    EXPECT_EQ(refused.exit, 1) << Show(refused).toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("readerctl : le lecteur a répondu par une erreur : ")))
        << Show(refused).toStdString();

    // Nobody has that MAC.
    const Result none = Readerctl(
        Udp({"send", "--mac", "02-52-53-00-00-99", "370002 00"}, 32161, QStringLiteral("127.0.151.255")));
    // The frame here uses another spelling, without colons and with a space. The error must be
    // about the missing answer, not about the frame.
    EXPECT_EQ(none.exit, 1) << Show(none).toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("pas de réponse udp")));
}

TEST(ReaderctlUdp, IpConfigAndInfo)
{
    const auto fleet = Readers(QStringLiteral("127.0.152.2"), 32162);
    const QString b = QStringLiteral("127.0.152.255");
    // The MAC is given in the colon form this time, which info accepts as well.
    Result r = Readerctl(Udp({"info", "--mac", ":02:52:53:00:00:01", "--json"}, 32162, b));
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QJsonObject o = Json(r);
    EXPECT_EQ(o["interface"].toString(), QStringLiteral("UDP"));
    EXPECT_EQ(o["udp"].toObject()["port"].toInt(), 32162);
    EXPECT_EQ(o["udp"].toObject()["ip"].toString(), QStringLiteral("127.0.152.2"));
    r = Readerctl(Udp({"info", "--mac", ":02:52:53:00:00:01"}, 32162, b));
    // Without --json, the same facts are printed as two French lines on stdout.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Interface : UDP, port: 32162\navec ip: 127.0.152.2"));

    r = Readerctl(Udp({"ipconfig", "--mac", ":02:52:53:00:00:01", "--dhcp", "--json"}, 32162, b));
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    o = Json(r);
    EXPECT_EQ(o["mode"].toString(), QStringLiteral("dhcp"));
    EXPECT_TRUE(o["config"].toString().startsWith(QStringLiteral(":01:02:52:53:00:00:01")));
    // The reader's dhcp flag is polled for up to 5 s rather than checked once. Once readerctl has
    // ended, the fleet may still need event-loop turns to show the change.
    EXPECT_TRUE(waitUntil([&] { return fleet->reader(1)->state()["dhcp"].toBool(); }, 5000));
}

// Without --reader, the number is the one the reader gives at the listage; --reader, before
// or after the subcommand, names the reader the commands go to.
TEST(ReaderctlUdp, TheReaderNumberIsFoundOrTheOneAskedFor)
{
    const auto fleet = testsupport::StartFleet(QStringLiteral("127.0.176.2"), [](sim::FleetOptions &o) {
        o.host.udpPort = 32166;
        o.broadcastListener = true;
        // Numbering starts at 4, so a readerctl that assumed reader 1 would reach no reader.
        o.firstNumber = 4;
    });
    const QString b = QStringLiteral("127.0.176.255");
    const QString mac = QStringLiteral("02-52-53-00-00-01");
    // The same send in three forms: no --reader, --reader after the subcommand, and --reader
    // before it.
    for (const QStringList &args : {QStringList{"send", "--mac", mac, ":37:00:01:00"},
                                    QStringList{"send", "--mac", mac, ":37:00:01:00", "--reader", "4"},
                                    QStringList{"--reader", "4", "send", "--mac", mac, ":37:00:01:00"}}) {
        // The beep count is taken before each run, so each form must add exactly one beep.
        const int beeps = fleet->reader(1)->state()["beeps"].toInt();
        const Result r = Readerctl(Udp(args, 32166, b));
        EXPECT_EQ(r.exit, 0) << args.join(u' ').toStdString() << "\n" << Show(r).toStdString();
        EXPECT_EQ(fleet->reader(1)->state()["beeps"].toInt(), beeps + 1) << args.join(u' ').toStdString();
    }
    Result r = Readerctl(Udp({"info", "--mac", mac, "--json"}, 32166, b));
    EXPECT_EQ(r.exit, 0) << Show(r).toStdString();
    // No reader 6 behind that module: nothing answers for it.
    r = Readerctl(Udp({"send", "--mac", mac, ":37:00:01:00", "--reader", "6"}, 32166, b));
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : udp : la synchronisation avec le lecteur a échoué")))
        << Show(r).toStdString();
    // A reader that refuses the listage gives no number: nothing else is sent to it.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 refuse 0x6D on 0x54")), QStringLiteral("ok"));
    const int beeps = fleet->reader(1)->state()["beeps"].toInt();
    r = Readerctl(Udp({"send", "--mac", mac, ":37:00:01:00"}, 32166, b));
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : udp : le numéro du lecteur n'a pas pu être lu (listage) : ")))
        << Show(r).toStdString();
    // An unchanged beep count shows that the send never reached the reader after the failed
    // listage.
    EXPECT_EQ(fleet->reader(1)->state()["beeps"].toInt(), beeps);
}

TEST(ReaderctlUdp, UsageErrors)
{
    // Covers a missing or unknown subcommand, a malformed MAC or frame, out-of-range ports,
    // conflicting or incomplete options, and a stray argument. No fleet runs here, so each case
    // must be refused with 2 before any network use would turn it into 1.
    const QList<QStringList> cases = {
        {"udp"},
        {"udp", "frobnicate", "--mac", "02-52-53-00-00-01"},
        {"udp", "send", "--mac", "MAC", ":37:00:02:00"},
        {"udp", "send", "--mac", "02-52-53-00-00-01", ":37:00"},
        {"udp", "send", "--mac", "02-52-53-00-00-01", ":37:00:02:00", "--udp-port", "0"},
        {"udp", "ipconfig", "--mac", "02-52-53-00-00-01"},
        {"udp", "ipconfig", "--mac", "02-52-53-00-00-01", "--dhcp", "--mask", "255.0.0.0"},
        {"--ip", "10.0.0.9", "udp", "ipconfig", "--mac", "02-52-53-00-00-01", "--mask", "255.0.0.0"},
        {"xport", "--new-ip", "10.0.0.9"},
        {"--ip", "127.0.0.5", "xport"},
        {"--ip", "127.0.0.5", "xport", "--baud", "1234"},
        {"--ip", "127.0.0.5", "xport", "--dhcp", "--new-ip", "10.0.0.9"},
        {"--ip", "127.0.0.5", "xport", "--new-ip", "10.0.0.9", "--class", "D"},
        {"server", "--port", "65536"},
        {"server", "extra"},
    };
    for (const QStringList &args : cases) {
        const Result r = Readerctl(args);
        EXPECT_EQ(r.exit, 2) << args.join(u' ').toStdString() << "\n" << Show(r).toStdString();
        // Errors stay on stderr, so a caller that parses stdout gets nothing rather than a partial
        // document.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
    }
}

TEST(ReaderctlXport, NewAddressThroughTheTelnetMenu)
{
    const auto fleet = testsupport::StartFleet(QStringLiteral("127.0.153.2"));
    const Result r =
        Readerctl({"--ip", "127.0.153.2", "xport", "--new-ip", "127.0.153.9", "--class", "B", "--json"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonObject o = Json(r);
    EXPECT_EQ(o["address"].toString(), QStringLiteral("127.0.153.9"));
    EXPECT_TRUE(o["reached"].toBool());
    EXPECT_EQ(fleet->reader(1)->address().toString(), QStringLiteral("127.0.153.9"));
    EXPECT_EQ(fleet->reader(1)->core().module().mask, 0xFFFF0000u);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Configuration xport terminée."))) << Show(r).toStdString();

    // No module there.
    const Result refused = Readerctl({"--ip", "127.0.153.77", "xport", "--baud", "57600"});
    EXPECT_EQ(refused.exit, 1) << Show(refused).toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("connexion Telnet impossible à 127.0.153.77")));
}

TEST(ReaderctlServer, EventsAndTypedCommands)
{
    const auto fleet = testsupport::StartFleet(QStringLiteral("127.0.154.2"));
    QProcess p;
    // Port 0 lets the system choose a free port, which readerctl then reports in its "listening"
    // event.
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"),
            {"server", "--port", "0", "--json", "--no-sync"});
    QByteArray out;
    // readAllStandardOutput drains the buffer, so each call appends what is new to out. Earlier
    // lines then stay searchable across polls.
    const auto lines = [&] {
        out += p.readAllStandardOutput();
        return QString::fromUtf8(out);
    };
    ASSERT_TRUE(waitUntil([&] { return lines().contains(QStringLiteral("\"listening\"")); }, 10000))
        << lines().toStdString() << p.readAllStandardError().toStdString();
    // A free port, chosen by the system: a fixed one may be some other test's ephemeral port.
    const QRegularExpression listening(QStringLiteral("\"port\":(\\d+)"));
    // Takes the first "port":N in the output, the one from the listening event.
    const QString port = listening.match(lines()).captured(1);
    ASSERT_FALSE(port.isEmpty()) << lines().toStdString();
    // The fleet's server command makes reader 1 connect to readerctl as a client, on the port just
    // read.
    ASSERT_EQ(fleet->execute(QStringLiteral("server 1 connect 127.0.0.1:") + port), QStringLiteral("ok"));
    ASSERT_TRUE(
        waitUntil([&] { return lines().contains(QStringLiteral("\"peer\":\"127.0.154.2\"")); }, 10000))
        << lines().toStdString();
    // The greeting's answer is printed as a frame.
    EXPECT_TRUE(waitUntil([&] { return lines().contains(QStringLiteral("\"frame\":\":FD:01:E0:")); }, 10000))
        << lines().toStdString();
    // Typed commands go to readerctl's stdin, one per line, and each answer appears as a JSON line
    // naming the command.
    p.write("bip\n");
    ASSERT_TRUE(waitUntil([&] { return lines().contains(QStringLiteral("\"command\":\"bip\"")); }, 10000))
        << lines().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral("\"success\":true")));
    EXPECT_EQ(fleet->reader(1)->state()["beeps"].toInt(), 2);
    // "quit" must end the server with exit code 0.
    p.write("quit\n");
    ASSERT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The port is taken: exit 1.
    QProcess again;
    QTcpServer taken;
    // Holding a port on all addresses makes readerctl's own listen on that port fail.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    again.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"),
                {"server", "--port", QString::number(taken.serverPort())});
    ASSERT_TRUE(waitUntil([&] { return again.state() == QProcess::NotRunning; }, 10000));
    // A bind failure is a runtime error, so exit 1, not the usage code 2.
    EXPECT_EQ(again.exitCode(), 1);
}

} // namespace
