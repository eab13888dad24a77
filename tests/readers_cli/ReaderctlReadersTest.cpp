// readerctl listage, version and scan against virtual readers: what they print, their JSON
// and their exit codes. The virtual readers run in this process; readerctl runs as a program.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <memory>

#include "sim/host/Fleet.h"
#include "support/HostFleet.h"
#include "support/Wait.h"

namespace {

struct Result {
    int exit = -1;
    QString out;
    QString err;
};

// Runs readerctl while this process's event loop keeps the virtual readers answering.
Result Readerctl(const QStringList &args, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    // READERDESK_BIN_DIR is a string macro pasted onto the literal at compile time, so the program
    // run is the one in the build's binary directory.
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    Result r;
    // Polling through waitUntil instead of blocking in waitForFinished keeps this process's event
    // loop turning, so the in-process virtual readers go on answering readerctl. The run is given
    // up to 60 seconds.
    if (!testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        // A run that overstays is killed and reaped before returning. No child outlives the test,
        // exit stays -1 and err carries the reason.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("readerctl did not end");
        return r;
    }
    // A crash or kill reports -2 instead of an exit code Qt leaves meaningless, so tests that
    // expect 0, 1 or 2 fail on it.
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are read only after the process has ended, from what Qt buffered while it ran.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts a fleet whose first reader sits on `address`, with no broadcast listener and a host
// restartMs of 60. `more` runs last and may override any of these. A failed start is only an
// EXPECT, so the test goes on with the returned fleet and reports the start error.
std::unique_ptr<sim::Fleet> Readers(const QString &address,
                                    const std::function<void(sim::FleetOptions &)> &more = {})
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.broadcastListener = false;
    o.host.restartMs = 60;
    if (more)
        more(o);
    auto f = std::make_unique<sim::Fleet>();
    QString error;
    EXPECT_TRUE(f->start(o, &error)) << error.toStdString();
    return f;
}

// Formats a run for failure messages: the exit code, then stdout and stderr under their own
// headers.
QString Show(const Result &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exit).arg(r.out, r.err);
}

TEST(ReaderctlVersion, JsonOfAGrosAaReaderOverIp)
{
    auto fleet = Readers(QStringLiteral("127.0.86.2"), [](sim::FleetOptions &o) {
        o.version = QStringLiteral("Reader A5.81");
        o.antennaVersion = QStringLiteral("Mini A 5.80");
    });
    const Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"),
                                QStringLiteral("127.0.86.2"), QStringLiteral("--json")});
    // The exit code is asserted before parsing, so a failed run shows its output instead of a JSON
    // parse error.
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << Show(r).toStdString();
    EXPECT_EQ(o["version"].toString(), QStringLiteral("Reader A5.81"));
    EXPECT_EQ(o["kind"].toString(), QStringLiteral("gros/aa"));
    // The builds are the version digits: "Reader A5.81" gives 581 and the antenna's "Mini A 5.80"
    // gives 580.
    EXPECT_EQ(o["build"].toInt(), 581);
    EXPECT_EQ(o["antennaBuild"].toInt(), 580);
    EXPECT_EQ(o["cardTypes"].toArray(), (QJsonArray{QStringLiteral("PICOTAG"), QStringLiteral("TAGIT")}));
    EXPECT_TRUE(o["options"].toObject()["Coupleur"].toBool());
    EXPECT_TRUE(o["options"].toObject()["LCD (minidin)"].toBool());
    EXPECT_FALSE(o["options"].toObject()["FMI"].toBool());
    // The options are named by the reader's captions, not by its antenna's, whose version
    // was read last.
    const QJsonObject options = o["options"].toObject();
    EXPECT_FALSE(options.contains(QStringLiteral("125Khz")));
    EXPECT_TRUE(options.contains(QStringLiteral("Eyes")));
    EXPECT_TRUE(options.contains(QStringLiteral("Bluetooth")));
    EXPECT_TRUE(options.contains(QStringLiteral("Encodage mifare")));
    EXPECT_FALSE(options.contains(QStringLiteral("Location")));
    EXPECT_EQ(o["strikeTimes"].toArray(), (QJsonArray{0, 3}));
    EXPECT_EQ(o["leds"].toString(), QStringLiteral("VBR"));
    EXPECT_EQ(o["mac"].toString(), QStringLiteral(":02:52:53:00:00:01"));
    // Only the ip= part of the network text is checked, against the address the reader was started
    // on.
    EXPECT_TRUE(o["network"].toString().contains(QStringLiteral("ip=127.0.86.2"))) << Show(r).toStdString();
    EXPECT_EQ(o["centres"].toArray(), QJsonArray{QStringLiteral("1000")});
    // The log lines went to stderr, the same as in the window.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Info lecteur, version : Reader A5.81")));
    EXPECT_TRUE(r.err.contains(QStringLiteral(" Antenne Active liée : recherche version....")));
}

TEST(ReaderctlVersion, InfoLinesOverASerialPort)
{
    // The reader is reached only through a pseudo-terminal, with IP off, and numbered 3, so
    // --reader 3 names the fleet's first reader.
    auto fleet = Readers(QStringLiteral("127.0.86.10"), [](sim::FleetOptions &o) {
        o.host.ip = false;
        o.host.pty = true;
        o.firstNumber = 3;
    });
    const Result r =
        Readerctl({QStringLiteral("version"), QStringLiteral("--com"), fleet->reader(1)->ptyPath(),
                   QStringLiteral("--reader"), QStringLiteral("3")});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    // Without --json the readout goes to stdout as lines, and the loop below requires every
    // non-empty line to start with "Info lecteur".
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5) << Show(r).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Info lecteur, version : Reader V5.74 Mifare"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Info lecteur, gache1 = 0s, gache2 = 3s")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Info lecteur, led : VBR")));
    for (const QString &l : lines)
        EXPECT_TRUE(l.startsWith(QLatin1String("Info lecteur"))) << l.toStdString();
}

TEST(ReaderctlVersion, WithoutSynchronisationTheReaderIsReadAndActsInClear)
{
    // Default options, so the version expected is the same default one the serial test reads.
    auto fleet = Readers(QStringLiteral("127.0.86.30"));
    const QString address = QStringLiteral("127.0.86.30");
    Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"), address,
                          QStringLiteral("--no-sync"), QStringLiteral("--log"), QStringLiteral("debug")});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Info lecteur, version : Reader V5.74 Mifare")))
        << Show(r).toStdString();
    // With --log debug, a synchronisation or a protected exchange would have shown up on stderr,
    // so their absence is meaningful.
    EXPECT_FALSE(r.err.contains(QStringLiteral("-Synchro OK"))) << "nothing synchronised";
    EXPECT_FALSE(r.err.contains(QStringLiteral(">#>"))) << "nothing protected";
    for (const char *action : {"beep", "strike", "reboot"}) {
        // Before each action, waits until unit 0 of reader 1 is not restarting, so no run lands on
        // a reader that is still coming back.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !fleet->reader(1)->restarting(0); }));
        r = Readerctl(
            {QString::fromLatin1(action), QStringLiteral("--ip"), address, QStringLiteral("--no-sync")});
        EXPECT_EQ(r.exit, 0) << action << Show(r).toStdString();
    }
}

TEST(ReaderctlVersion, APageLostOnTheLinkFailsTheReadout)
{
    // The request of page 3 is never answered, and the reader answers page 5 under another
    // number (which the tool then follows: page 6 goes to nobody): no configuration is printed
    // as read, and the reader named is the one asked for.
    auto fleet = Readers(QStringLiteral("127.0.86.40"));
    // Both faults are armed on instruction 0x15 before readerctl starts, and each control line
    // must answer "ok" or the test stops.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 noanswer on 0x15 after 3")), QStringLiteral("ok"));
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 wrongnum on 0x15 after 5")), QStringLiteral("ok"));
    const Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"), QStringLiteral("127.0.86.40"),
                                QStringLiteral("--json")});
    // Exit 1 is the failed-job code, apart from the 2 of the usage errors checked further down.
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    // With --json, the only document says the job failed, and why.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // toBool(true) defaults to true, so a document without an "ok" key also fails here.
    EXPECT_FALSE(o[QStringLiteral("ok")].toBool(true)) << Show(r).toStdString();
    EXPECT_FALSE(o.contains(QStringLiteral("version"))) << Show(r).toStdString();
    EXPECT_TRUE(o[QStringLiteral("error")].toString().endsWith(QStringLiteral("pages 3, 5, 6 non lues")))
        << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : le lecteur 1 n'a pas donné sa configuration entière "
                                              "(IP 127.0.86.40) : pages 3, 5, 6 non lues\n")))
        << Show(r).toStdString();
}

TEST(ReaderctlVersion, NoAnswerAndUsageErrors)
{
    Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"), QStringLiteral("127.0.86.20"),
                          QStringLiteral("--no-sync")});
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << Show(r).toStdString();
    // A missing link option, an unknown option and UDP port 0 are each usage errors, with exit 2.
    r = Readerctl({QStringLiteral("version")});
    EXPECT_EQ(r.exit, 2) << Show(r).toStdString();
    r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"), QStringLiteral("127.0.86.20"),
                   QStringLiteral("--bogus")});
    EXPECT_EQ(r.exit, 2) << Show(r).toStdString();
    r = Readerctl({QStringLiteral("listage"), QStringLiteral("--udp-port"), QStringLiteral("0")});
    EXPECT_EQ(r.exit, 2) << Show(r).toStdString();
}

TEST(ReaderctlListage, SerialReadersTable)
{
    // Two fleets on pseudo-terminals, numbered 4 and 6. Only the second has fmi set, which the
    // last column must show as "oui".
    auto first = Readers(QStringLiteral("127.0.250.12"), [](sim::FleetOptions &o) {
        o.host.ip = false;
        o.host.pty = true;
        o.firstNumber = 4;
    });
    auto second = Readers(QStringLiteral("127.0.86.31"), [](sim::FleetOptions &o) {
        o.host.ip = false;
        o.host.pty = true;
        o.firstNumber = 6;
        o.fmi = true;
    });
    QProcessEnvironment env;
    // Limits readerctl's serial search to the two pseudo-terminals, comma-separated.
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"),
               first->reader(1)->ptyPath() + u',' + second->reader(1)->ptyPath());
    const Result r =
        Readerctl({QStringLiteral("listage"), QStringLiteral("--com"), QStringLiteral("--fmi")}, env);
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one row per reader.
    ASSERT_EQ(lines.size(), 3) << Show(r).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("lecteur\tnuméro\tliaison\tnom\tfmi"));
    const QStringList rows = lines.mid(1);
    // Rows are matched by pattern because neither the COM number nor the row order is fixed, and
    // each reader must match exactly one row. The pty path is escaped so its characters count
    // literally.
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^com \\d+ - lecteur 4\t4\tCOM\\d+ \\(") +
                                             QRegularExpression::escape(first->reader(1)->ptyPath()) +
                                             QStringLiteral("\\)\tV4/5\tnon$")))
                  .size(),
              1)
        << Show(r).toStdString();
    EXPECT_EQ(rows.filter(QRegularExpression(
                              QStringLiteral("^com \\d+ - lecteur 6 \\(fmi\\)\t6\tCOM\\d+ .*\toui$")))
                  .size(),
              1)
        << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("-listage com...")) == false); // the main log only by default
    EXPECT_TRUE(r.err.contains(QStringLiteral(" - Listage -")));
}

TEST(ReaderctlListage, NothingFound)
{
    QProcessEnvironment env;
    // No serial ports, the search kept to lo, and a UDP port nobody listens on, so nothing is
    // found: exit 1 and a count of 0.
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"), QString());
    env.insert(QStringLiteral("READERDESK_SEARCH_IFACES"), QStringLiteral("lo"));
    const Result r = Readerctl({QStringLiteral("listage"), QStringLiteral("--ip"), QStringLiteral("--json"),
                                QStringLiteral("--udp-port"), QStringLiteral("30899")},
                               env);
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["count"].toInt(), 0) << Show(r).toStdString();
}

// With test hosts: the IP Listage and the module search.
TEST(ReaderctlNet, ListageAndScanOverIp)
{
    // Without test hosts the test is skipped, with the reason.
    const QString reason = HostFleet::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    HostFleet hosts;
    HostFleet::Options o;
    // Two hosts numbered from 2: reader 2 on .101 and reader 3 on .102, as the labels below
    // expect.
    o.firstAddress = QStringLiteral("192.168.77.101");
    o.count = 2;
    o.firstNumber = 2;
    o.udpPort = 31001;
    QString error;
    ASSERT_TRUE(hosts.start(o, &error)) << error.toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("READERDESK_SEARCH_IFACES"), QStringLiteral("lo,vt0"));

    Result r = Readerctl({QStringLiteral("listage"), QStringLiteral("--ip"), QStringLiteral("--udp-port"),
                          QStringLiteral("31001"), QStringLiteral("--json")},
                         env);
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonObject listage = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(listage["count"].toInt(), 2) << Show(r).toStdString();
    QStringList labels;
    for (const QJsonValue &v : listage["readers"].toArray())
        labels << v.toObject()["label"].toString();
    // Sorted, since the order in which readers answer a broadcast is not fixed.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("IP - lecteur 2 (192.168.77.101)"),
                                   QStringLiteral("IP - lecteur 3 (192.168.77.102)")}));

    r = Readerctl({QStringLiteral("scan"), QStringLiteral("--udp-port"), QStringLiteral("31001")}, env);
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QStringList rows = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Each scan row is an address and a MAC separated by a tab, sorted for the same reason.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("192.168.77.101\t02-52-53-00-00-01"),
                                 QStringLiteral("192.168.77.102\t02-52-53-00-00-02")}));

    // No host listens on port 31002, so the scan finds nothing: exit 1 and empty stdout.
    r = Readerctl({QStringLiteral("scan"), QStringLiteral("--udp-port"), QStringLiteral("31002")}, env);
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

} // namespace
