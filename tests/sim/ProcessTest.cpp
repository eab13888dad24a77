// The readersim program itself: its lines, its control port, its refusals, its exit.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

#include "SimHarness.h"

using namespace simtest;

namespace {

// READERDESK_BIN_DIR is a string literal joined to the path at compile time, so the binary is
// located from the build tree.
QString program()
{
    return QStringLiteral(READERDESK_BIN_DIR "/readersim");
}

} // namespace

TEST(ReadersimProgram, MalformedScenarioIsRefusedWithLineAndReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\n  \"readers\": [\n    { \"number\": 3 \"version\": \"x\" }\n  ]\n}\n");
    f.close();
    QProcess p;
    p.start(program(), {"--scenario", path, "--address", "127.0.56.2"});
    // The program is expected to exit on its own. A hang fails the test after 10 s.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(path + ":3:")) << err.toStdString();
    EXPECT_TRUE(err.contains("missing", Qt::CaseInsensitive) ||
                err.contains("expected", Qt::CaseInsensitive) ||
                err.contains("unterminated", Qt::CaseInsensitive))
        << err.toStdString();
}

TEST(ReadersimProgram, PrintsItsReadersAndTakesControlCommands)
{
    QProcess p;
    p.start(program(), {"--address", "127.0.56.10", "--count", "3", "--number", "5", "--pty", "--control",
                        "0", "--restart-ms", "50", "--no-broadcast"});
    QByteArray out;
    // Stdout is collected until "ready" appears or the process ends, so a startup failure stops
    // the wait early and shows stderr.
    ASSERT_TRUE(pump(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("ready") || p.state() == QProcess::NotRunning;
        },
        10000))
        << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("reader 1 address=127.0.56.10 mac=02:52:53:00:00:01 number=5"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains("address=127.0.56.12") && lines[2].contains("number=7"));
    // Only the second reader's line is checked for the pty path.
    EXPECT_TRUE(QRegularExpression(" pty=/dev/pts/\\d+").match(lines[1]).hasMatch());
    const auto m = QRegularExpression("ready readers=3 control=(\\d+)").match(lines[3]);
    ASSERT_TRUE(m.hasMatch()) << lines[3].toStdString();

    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, quint16(m.captured(1).toInt()));
    ASSERT_TRUE(control.waitForConnected(3000));
    QByteArray replies;
    QObject::connect(&control, &QTcpSocket::readyRead, [&] { replies += control.readAll(); });
    // Both commands go in one write. Each is answered with one line: "ok" for the card, then
    // reader 2's state as JSON, which carries number 6 and a card object.
    control.write("card 2 present 0x90\nstate 2\n");
    ASSERT_TRUE(pump([&] { return replies.count('\n') >= 2; }));
    EXPECT_TRUE(replies.startsWith("ok\n"));
    EXPECT_TRUE(replies.contains("\"number\":6")) << replies.toStdString();
    EXPECT_TRUE(replies.contains("\"card\":{")) << replies.toStdString();

    // The card set through the control port is then seen on reader 2's data port: NUM 6, INS 0x64
    // returns the status 0x95... no, it returns 0x90, the status given on the control line.
    TcpTool t;
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.56.11")));
    EXPECT_EQ(ToolSide::status(t.ask(6, 0x64)), 0x90);

    ::kill(pid_t(p.processId()), SIGTERM);
    // SIGTERM must give a normal exit with code 0 and a "stopped" line.
    ASSERT_TRUE(pump([&] { return p.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("stopped"));
}

// --trace prints one line per frame. The tool runs unprotected, so the trace shows the plain
// parameters.
TEST(ReadersimProgram, TraceShowsFramesAndQuitEndsIt)
{
    QProcess p;
    p.start(program(), {"--address", "127.0.56.20", "--trace", "--no-broadcast"});
    QByteArray out;
    ASSERT_TRUE(pump(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("ready") || p.state() == QProcess::NotRunning;
        },
        10000));
    TcpTool t(testKey(), false);
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.56.20")));
    EXPECT_EQ(ToolSide::status(t.ask(1, 0x37, 0, 2)), 0x90);
    // The answer can reach the tool before the trace line reaches stdout, so stdout is polled
    // until the line appears.
    ASSERT_TRUE(pump([&] {
        out += p.readAllStandardOutput();
        return out.contains(">> NUM 1 INS 37");
    }));
    EXPECT_TRUE(out.contains("<< NUM 1 INS 37 (bip) P1 00 P2 02 P3 0")) << out.toStdString();
    // "quit" on stdin ends the program with exit code 0.
    p.write("quit\n");
    ASSERT_TRUE(pump([&] { return p.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(p.exitCode(), 0);
}

// name becomes the test-name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct VersionCase {
    const char *name;
    QStringList args;
    const char *firstLine; // the start of the first line printed
};

class ReadersimVersion : public ::testing::TestWithParam<VersionCase> {};

// "--version" alone is the program's version; followed by a text, the readers' firmware.
TEST_P(ReadersimVersion, AloneIsTheProgramsWithATextTheReaders)
{
    QProcess p;
    p.start(program(), GetParam().args);
    QByteArray out;
    ASSERT_TRUE(pump(
        [&] {
            out += p.readAllStandardOutput();
            // Only the first line is awaited. The WithAText case keeps running as a simulator,
            // hence the kill below.
            return out.contains('\n') || p.state() == QProcess::NotRunning;
        },
        10000));
    const QString first = QString::fromUtf8(out).section('\n', 0, 0);
    EXPECT_TRUE(first.startsWith(QLatin1String(GetParam().firstLine))) << first.toStdString();
    p.kill();
    p.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(
    Readersim, ReadersimVersion,
    ::testing::Values(VersionCase{"Alone", {"--version"}, "readersim 0."},
                      VersionCase{"Last", {"--no-ip", "--version"}, "readersim 0."},
                      VersionCase{"BeforeAnOption", {"--version", "--no-ip"}, "readersim 0."},
                      VersionCase{"WithAText",
                                  {"--version", "Reader Z 1.0", "--no-ip", "--no-broadcast", "--pty"},
                                  "reader 1 address=127.0.0.2 mac=02:52:53:00:00:01 number=1 "
                                  "version=\"Reader Z 1.0\""}),
    [](const auto &info) { return std::string(info.param.name); });
