// readerctl version, listage and inventory against a reader that refuses the job's key
// command and one that stays silent: exit 1 with a French line naming what failed, never a
// result printed as read. And a job over one link says nothing about the links it did not use.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <memory>

#include "sim/host/Fleet.h"
#include "support/Wait.h"

namespace {

struct Result {
    int exit = -1;
    QString out;
    QString err;
};

Result Readerctl(const QStringList &args, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    Result r;
    if (!testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("readerctl did not end");
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Show(const Result &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exit).arg(r.out, r.err);
}

// One virtual reader on an address of the loopback, or on a pty.
std::unique_ptr<sim::Fleet> Reader(const QString &address, bool serial = false, int number = 1)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.broadcastListener = false;
    o.firstNumber = number;
    o.host.restartMs = 60;
    if (serial) {
        o.host.ip = false;
        o.host.pty = true;
    }
    auto f = std::make_unique<sim::Fleet>();
    QString error;
    EXPECT_TRUE(f->start(o, &error)) << error.toStdString();
    return f;
}

struct Case {
    const char *name;
    // The reader's address (its own per case: the cases may run side by side).
    const char *address;
    // The subcommand against the reader: {ADDRESS} or {PTY} is its link.
    QStringList args;
    bool serial;
    // The fault the reader is given (on its key command).
    const char *fault;
    // What the French line on stderr says.
    const char *reason;

    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

class ReaderctlContract : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderctlContract, ExitsOneWithTheFailureNamed)
{
    const Case &c = GetParam();
    const QString address = QString::fromLatin1(c.address);
    auto fleet = Reader(address, c.serial);
    ASSERT_EQ(fleet->execute(QString::fromLatin1(c.fault)), QStringLiteral("ok"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"), c.serial ? fleet->reader(1)->ptyPath() : QString());
    QStringList args;
    for (QString a : c.args)
        args << a.replace(QStringLiteral("{ADDRESS}"), address)
                    .replace(QStringLiteral("{PTY}"), c.serial ? fleet->reader(1)->ptyPath() : QString());
    const Result r = Readerctl(args, env);
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    const QString reason =
        QString::fromUtf8(c.reason).replace(QStringLiteral("{ADDR}"), QRegularExpression::escape(address));
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral("readerctl : .*") + reason)))
        << Show(r).toStdString();
    // Nothing printed as read.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Info lecteur"))) << Show(r).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RefusedOrSilent, ReaderctlContract,
    ::testing::Values(Case{"VersionRefused",
                           "127.0.88.10",
                           {"version", "--ip", "{ADDRESS}"},
                           false,
                           "fault 1 status53 on 0x15",
                           "le lecteur 1 a refusé la lecture de sa version \\(IP {ADDR}\\) : \\$53"},
                      Case{"VersionSilent",
                           "127.0.88.11",
                           {"version", "--ip", "{ADDRESS}"},
                           false,
                           "fault 1 noanswer on 0x15",
                           "le lecteur 1 ne répond pas \\(IP {ADDR}\\)"},
                      Case{"VersionListageRefused",
                           "127.0.88.12",
                           {"version", "--ip", "{ADDRESS}"},
                           false,
                           "fault 1 status53 on 0x54",
                           "le lecteur a refusé le listage \\(IP {ADDR}\\) : \\$53"},
                      Case{"VersionSynchronisationSilent",
                           "127.0.88.13",
                           {"version", "--ip", "{ADDRESS}"},
                           false,
                           "fault 1 noanswer on 0xE0",
                           "le lecteur 1 ne répond pas à la synchronisation \\(IP {ADDR}\\)"},
                      Case{"ListageRefused",
                           "127.0.88.14",
                           {"listage", "--com"},
                           true,
                           "fault 1 status53 on 0x54",
                           "listage : aucun lecteur trouvé"},
                      Case{"ListageSilent",
                           "127.0.88.15",
                           {"listage", "--com"},
                           true,
                           "fault 1 noanswer on 0x54",
                           "listage : aucun lecteur trouvé"},
                      Case{"InventoryRefused",
                           "127.0.88.16",
                           {"inventory", "--com"},
                           true,
                           "fault 1 status53 on 0x15",
                           "inventaire : 1 lecteur\\(s\\) sur 1 non lu\\(s\\)"},
                      Case{"InventorySilent",
                           "127.0.88.17",
                           {"inventory", "--com"},
                           true,
                           "fault 1 noanswer on 0x15",
                           "inventaire : 1 lecteur\\(s\\) sur 1 non lu\\(s\\)"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(ReaderctlContractInventory, TheReaderThatFailedIsNamedWithItsReason)
{
    auto fleet = Reader(QStringLiteral("127.0.88.42"), true);
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 status53 on 0x15")), QStringLiteral("ok"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"), fleet->reader(1)->ptyPath());
    const Result r =
        Readerctl({QStringLiteral("inventory"), QStringLiteral("--com"), QStringLiteral("--json")}, env);
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["failed"].toInt(), 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("échec : le lecteur 1 a refusé la lecture de sa version")))
        << Show(r).toStdString();
}

// A job over IP opens and closes the IP link only: not a word about USB or a serial port.
TEST(ReaderctlLinks, AJobOverIpSaysNothingOfTheOtherLinks)
{
    const QString address = QStringLiteral("127.0.88.43");
    auto fleet = Reader(address);
    for (const char *command : {"version", "beep"}) {
        const Result r = Readerctl({QString::fromLatin1(command), QStringLiteral("--ip"), address,
                                    QStringLiteral("--log"), QStringLiteral("both")});
        ASSERT_EQ(r.exit, 0) << command << Show(r).toStdString();
        for (const QString &line : (r.err + r.out).split(u'\n')) {
            EXPECT_FALSE(line.contains(QLatin1String("usb"), Qt::CaseInsensitive))
                << command << ": " << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("->com"))) << command << ": " << line.toStdString();
        }
    }
}

// Over USB: the USB link is switched on for the job, the reader opened and read; a silent
// version page fails the job.
// --usb beside the listage's own --com and --ip flags is one more link searched, not the
// only one.
TEST(ReaderctlLinks, UsbBesideTheListagesLinkFlagsSearchesThemAll)
{
    auto fleet = Reader(QStringLiteral("127.0.88.30"), true);
    QProcessEnvironment env;
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"), fleet->reader(1)->ptyPath());
    const Result r = Readerctl({QStringLiteral("listage"), QStringLiteral("--ip"), QStringLiteral("--com"),
                                QStringLiteral("--usb"), QStringLiteral("--json")},
                               env);
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonArray readers = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("readers")].toArray();
    ASSERT_EQ(readers.size(), 1) << Show(r).toStdString();
    EXPECT_EQ(readers[0].toObject()[QStringLiteral("number")].toInt(), 1) << Show(r).toStdString();
}

TEST(ReaderctlLinks, AReaderOverUsb)
{
    const QString bridge = QStringLiteral("readers-ctl-usb-%1").arg(QCoreApplication::applicationPid());
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(QStringLiteral("127.0.88.45"));
    o.broadcastListener = false;
    o.host.usb = true;
    o.usbName = bridge;
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("READERDESK_HID_BRIDGE"), bridge);
    Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--usb")}, env);
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Info lecteur, version : Reader V5.74 Mifare\n")))
        << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Initialisation de l'usb"))) << Show(r).toStdString();

    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 noanswer on 0x15")), QStringLiteral("ok"));
    r = Readerctl({QStringLiteral("version"), QStringLiteral("--usb")}, env);
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : le lecteur 1 ne répond pas (USB)")))
        << Show(r).toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << Show(r).toStdString();
}

// --reader N names the reader whether it stands before or after the subcommand.
TEST(ReaderctlLinks, TheReaderNumberBeforeOrAfterTheSubcommand)
{
    const QString address = QStringLiteral("127.0.88.44");
    auto fleet = Reader(address, false, 5);
    const QStringList orders[] = {
        {QStringLiteral("--reader"), QStringLiteral("5"), QStringLiteral("version"), QStringLiteral("--ip"),
         address, QStringLiteral("--json")},
        {QStringLiteral("version"), QStringLiteral("--ip"), address, QStringLiteral("--json"),
         QStringLiteral("--reader"), QStringLiteral("5")},
    };
    for (const QStringList &args : orders) {
        const Result r = Readerctl(args);
        ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["reader"].toInt(), 5)
            << Show(r).toStdString();
    }
    // Another number than the reader's: its commands go unanswered.
    const Result r = Readerctl({QStringLiteral("version"), QStringLiteral("--ip"), address,
                                QStringLiteral("--reader"), QStringLiteral("7")});
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("le lecteur 7 ne répond pas à la synchronisation")))
        << Show(r).toStdString();
}

} // namespace

namespace {

// A reader's version text reaches the terminal with its control characters shown, never
// sent: no colour, no window title, no line forged in the log; and its build number is that
// of the text, not of the escape sequences' digits.
TEST(ReaderctlText, AVersionTextWithControlCharactersComesOutEscaped)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(QStringLiteral("127.0.212.2"));
    o.broadcastListener = false;
    o.version = QString::fromLatin1("Reader V5.74\x1B[31m Mifare\x1B]0;titre\x07\n->branchement usb d\xE9tect\xE9");
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    const Result r = Readerctl({"--ip", "127.0.212.2", "version", "--json"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    for (const QString &stream : {r.out, r.err}) {
        EXPECT_FALSE(stream.contains(QChar(0x1B))) << Show(r).toStdString();
        EXPECT_FALSE(stream.contains(QChar(0x07))) << Show(r).toStdString();
        for (const QString &line : stream.split(u'\n'))
            EXPECT_FALSE(line.startsWith(QStringLiteral("->branchement usb"))) << Show(r).toStdString();
    }
    const QJsonObject v = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(v["rawVersion"].toString(),
              QStringLiteral("Reader V5.74\\x1B[31m Mifare\\x1B]0;titre\\x07\\x0A->branchement usb détecté"))
        << Show(r).toStdString();
    EXPECT_EQ(v["build"].toInt(), 574) << Show(r).toStdString();
}

// --com names a serial device: a plain file or a port that is not there is refused before
// anything is opened.
TEST(ReaderctlText, ComMustNameASerialPort)
{
    for (const char *port : {"/etc/passwd", "/dev/ttyS99", "/dev/null", "COM99"}) {
        const Result r = Readerctl({"--com", port, "beep"});
        EXPECT_EQ(r.exit, 2) << port << "\n" << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("port série inconnu : %1").arg(QLatin1String(port))))
            << Show(r).toStdString();
    }
}

} // namespace
