// readerctl send against the virtual reader: the answer printed, the exit code, the link
// options before or after the subcommand, JSON, the logs on request, and the usage errors.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QCoreApplication>
#include <QProcess>

#include "platform/Settings.h"
#include "sim/host/Fleet.h"
#include "support/Wait.h"

namespace {

// exitCode stays -1 when the process did not exit normally.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs readerctl while this process's event loop serves the virtual reader.
Result runCtl(const QStringList &args, const QMap<QString, QString> &extraEnv = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A settings path that does not exist and loopback-only allowed ranges; the HID bridge
    // variable is removed, so USB is reached only when extraEnv sets it.
    env.insert("READERDESK_SETTINGS", "/nonexistent/readerdesk.ini");
    env.insert("READERDESK_ALLOW", "127.0.0.0/8");
    env.remove("READERDESK_HID_BRIDGE");
    // Extra variables are inserted after the defaults, so they override them.
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    // waitUntil keeps this process's event loop running, which the simulated reader needs in order
    // to answer; the child gets up to 30 s.
    EXPECT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
        << args.join(' ').toStdString();
    Result r;
    // A crash or kill is reported as -1, never as a real exit code.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

std::unique_ptr<sim::Fleet> startReaders(const QString &address, bool pty = false, const QString &usb = {})
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    // No broadcast listener, and the reader takes its key from the settings.
    o.broadcastListener = false;
    o.keyFromSettings = true;
    o.host.pty = pty;
    // USB is simulated only when a bridge name is given.
    o.host.usb = !usb.isEmpty();
    o.usbName = usb;
    auto fleet = std::make_unique<sim::Fleet>();
    QString error;
    EXPECT_TRUE(fleet->start(o, &error)) << error.toStdString();
    return fleet;
}

TEST(ReaderctlSend, BeepOverIpWithTheLinkOptionAfterTheSubcommand)
{
    auto fleet = startReaders("127.0.250.6");
    // The link option after the subcommand is accepted just as well as before it.
    const Result r = runCtl({"send", ":37:00:02:00", "--ip", "127.0.250.6"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The answer frame, its status and its empty data are printed on stdout, one per line.
    EXPECT_EQ(r.out, "réponse : :FD:01:37:00:90:3A\nstatut : $90\ndonnées : (aucune)\n");
}

TEST(ReaderctlSend, ProtectedCommandWithDataAndTheDebugLog)
{
    auto fleet = startReaders("127.0.250.7");
    // "--log debug" sends the debug log to stderr, where the synchronisation and the frame sent
    // protected show up.
    const Result r = runCtl({"--ip", "127.0.250.7", "--log", "debug", "send", "AC00000461626364"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("données : :61:62:63:64\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("-Synchro OK\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(">#> :FD:01:AC:00:00:0E:")) << "sent protected";
}

TEST(ReaderctlSend, FailureStatusExitsOneWithItsMessage)
{
    auto fleet = startReaders("127.0.71.4");
    // "--no-sync" skips synchronisation; a failure status exits 1, with the status explained on
    // stdout and the error in the main log on stderr.
    const Result r = runCtl({"--ip", "127.0.71.4", "--no-sync", "send", ":99:00:00:00"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("statut : $52 (mauvais instruction)\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("erreur: $52")) << "the main log by default";
}

TEST(ReaderctlSend, JsonAnswer)
{
    auto fleet = startReaders("127.0.71.5");
    const Result r = runCtl({"--ip", "127.0.71.5", "--json", "--no-sync", "send", ":37:00:02:00"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The keys come in alphabetical order, and status 144 is 0x90.
    EXPECT_EQ(r.out,
              "{\"data\":\"\",\"frame\":\":FD:01:37:00:90:3A\",\"message\":\"\",\"reader\":1,\"status\":144,"
              "\"success\":true}\n");
}

TEST(ReaderctlSend, NoAnswerExitsOne)
{
    auto fleet = startReaders("127.0.71.6");
    // After this fault, the reader accepts commands but never answers.
    ASSERT_EQ(fleet->execute("fault 1 noanswer"), "ok");
    const Result r = runCtl({"--ip", "127.0.71.6", "--no-sync", "send", ":37:00:02:00"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("->IP : pas de réponse\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("readerctl : pas de réponse du lecteur 1\n"));
}

TEST(ReaderctlSend, OverThePseudoTerminalAndOverUsb)
{
    const QString bridge = QStringLiteral("links-ctl-usb-%1").arg(QCoreApplication::applicationPid());
    auto fleet = startReaders("127.0.71.7", true, bridge);
    const QString pty = fleet->reader(1)->ptyPath();
    // The pseudo-terminal is only known to readerctl through READERDESK_SERIAL_PORTS.
    Result r = runCtl({"--com", pty, "send", ":37:00:02:00"}, {{"READERDESK_SERIAL_PORTS", pty}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("réponse : :FD:01:37:00:90:3A\n")) << r.out.toStdString();
    // USB is reached through the bridge named in the environment, with reader 1 chosen.
    r = runCtl({"--usb", "--reader", "1", "send", ":37:00:02:00"}, {{"READERDESK_HID_BRIDGE", bridge}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("réponse : :FD:01:37:00:90:3A\n")) << r.out.toStdString();
}

TEST(ReaderctlSend, AddressOutsideTheAllowedRangesIsRefused)
{
    // The refusal happens before any connection, so no "Connecting socket" line appears even with
    // both logs on.
    const Result r = runCtl({"--ip", "192.168.111.111", "--log", "both", "send", ":37:00:02:00"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cible réseau refusée : 192.168.111.111\n")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Connecting socket"));
}

// A path that is no serial device there is refused before anything is opened.
TEST(ReaderctlSend, PortThatIsNotThereIsAUsageError)
{
    // An unknown path is a usage error, exit 2, not a run-time failure.
    const Result r = runCtl({"--com", "/dev/links-none", "send", ":37:00:02:00"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("port série inconnu : /dev/links-none")) << r.err.toStdString();
}

struct UsageCase {
    const char *name;
    QStringList args;
    const char *message;
};

class ReaderctlSendUsage : public ::testing::TestWithParam<UsageCase> {};

// Each usage error exits 2, writes its message on stderr and leaves stdout empty.
TEST_P(ReaderctlSendUsage, ExitsTwo)
{
    const Result r = runCtl(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// The param's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReaderctlSendUsage,
    ::testing::Values(UsageCase{"NoCommand", {"--ip", "127.0.71.9", "send"}, "une commande attendue"},
                      UsageCase{"TooShort", {"--ip", "127.0.71.9", "send", ":37:00:02"}, "4 octets"},
                      UsageCase{"NotHex", {"--ip", "127.0.71.9", "send", "37zz0200"}, "send : "},
                      UsageCase{"NoLink", {"send", ":37:00:02:00"}, "une liaison est nécessaire"},
                      UsageCase{
                          "UnknownPort", {"--com", "COM250", "send", ":37:00:02:00"}, "port série inconnu"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
