// Speed of the Listage and of the readout against virtual readers, each measured against the
// waits the tool imposes on itself (its floor) in the same run:
//  - the IP Listage with 1, 5 and 20 readers on test hosts (the rdhosts namespace of
//    scripts/netns.sh; skipped without it). Floor: one UDP wait that brings nothing (1 s)
//    and the 100 ms after the search, the 100 ms at the end of the Listage, and the 10 ms
//    the dispatcher waits in each listage answer (each reader and the selection);
//  - the serial Listage with 1 and 4 pseudo-terminals of which one has a reader. Floor: for
//    each silent port the answer time-out (jvComTimeOut) and the second that follows it, the
//    100 ms at the end, the 10 ms of each listage answer;
//  - the full readout of one reader over TCP (pages 0 to 6): time per page, against the round
//    trip of the same page request sent by a bare socket to the same virtual reader.
// Every figure is printed again in a summary at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"

#include "BenchTool.h"
#include "ui/ScriptedDialogs.h"

namespace {

std::map<std::string, double> summary;

void pumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        Delay(20);
}

struct ListageTool : BenchTool {
    ListageTool() { window.links.cbSynchro.setChecked(false); }
    int debugCount(const QString &text) const
    {
        return int(window.shell.MemoDebug.lines().filter(text).size());
    }
};

void reportRatio(benchmark::State &state, const std::string &name, double ms, double floorMs)
{
    state.counters["time_ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? ms / floorMs : 0;
    summary[name + " time (ms)"] = ms;
    summary[name + " floor (ms)"] = floorMs;
    summary[name + " time/floor"] = floorMs > 0 ? ms / floorMs : 0;
}

// --- IP Listage on test hosts

QString hostNamespace()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("READERDESK_TEST_NETNS"));
}

void inNamespace(const QStringList &command)
{
    QProcess p;
    p.start(QStringLiteral("ip"),
            QStringList{QStringLiteral("netns"), QStringLiteral("exec"), hostNamespace()} + command);
    p.waitForFinished(10000);
}

// readersim with `count` readers from 192.168.77.150 on, in the test-host namespace.
struct HostReaders {
    QProcess process;
    QStringList addresses;
    bool start(int count, quint16 udpPort)
    {
        for (int i = 0; i < count; ++i) {
            addresses << QStringLiteral("192.168.77.%1").arg(150 + i);
            inNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                         addresses.last() + "/24", QStringLiteral("dev"), QStringLiteral("vt1")});
        }
        process.start(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"), hostNamespace(),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/readersim"),
                       QStringLiteral("--address"), addresses.first(), QStringLiteral("--count"),
                       QString::number(count), QStringLiteral("--udp-port"), QString::number(udpPort),
                       QStringLiteral("--no-protection")});
        QByteArray out;
        pumpUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains("ready") || process.state() == QProcess::NotRunning;
            },
            15000);
        return out.contains("ready");
    }
    ~HostReaders()
    {
        process.write("quit\n");
        if (!process.waitForFinished(5000))
            process.kill();
        for (const QString &a : addresses)
            inNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("del"), a + "/24",
                         QStringLiteral("dev"), QStringLiteral("vt1")});
    }
};

void BM_IpListage(benchmark::State &state)
{
    const int count = int(state.range(0));
    if (hostNamespace().isEmpty()) {
        state.SkipWithError("no test-host namespace (run under scripts/netns.sh)");
        for (auto _ : state) {
        }
        return;
    }
    const quint16 udpPort = quint16(31100 + count);
    HostReaders readers;
    if (!readers.start(count, udpPort)) {
        state.SkipWithError("readersim did not start on the test hosts");
        for (auto _ : state) {
        }
        return;
    }
    ToolSettings settings = ToolSettings::current();
    settings.searchInterfaces = {QStringLiteral("vt0")};
    ToolSettings::setCurrent(settings);
    ListageTool tool;
    tool.window.readers.state.searchPort = udpPort;
    tool.window.links.cbIP.setChecked(true);
    double ms = 0;
    int found = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        found = tool.window.readers.DetectionLecteurs();
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    if (found != count)
        state.SkipWithError("not every reader was listed");
    const double floorMs = 1000 + 100 + 100 + 10.0 * (found + 1);
    reportRatio(state, "ip listage " + std::to_string(count), ms, floorMs);
}
BENCHMARK(BM_IpListage)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Serial Listage on pseudo-terminals

// A pseudo-terminal whose other side reads and never answers. Its slave side stays open
// here too, so that the master never reports a hang-up between the tool's opens.
struct SilentPort {
    int master = -1;
    int slave = -1;
    QString path;
    std::unique_ptr<QSocketNotifier> notifier;
    SilentPort()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
        path = QString::fromLocal8Bit(name);
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[256];
            (void)!::read(master, buffer, sizeof buffer);
        });
    }
    ~SilentPort()
    {
        notifier.reset();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

void BM_SerialListage(benchmark::State &state)
{
    const int ports = int(state.range(0));
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(QStringLiteral("127.0.91.2"));
    o.host.ip = false;
    o.host.pty = true;
    o.protection = false;
    o.broadcastListener = false;
    sim::Fleet fleet;
    QString error;
    if (!fleet.start(o, &error)) {
        state.SkipWithError("virtual reader did not start");
        for (auto _ : state) {
        }
        return;
    }
    std::vector<std::unique_ptr<SilentPort>> silent;
    ToolSettings settings = ToolSettings::current();
    settings.extraSerialPorts = {fleet.reader(1)->ptyPath()};
    for (int i = 1; i < ports; ++i) {
        silent.push_back(std::make_unique<SilentPort>());
        settings.extraSerialPorts << silent.back()->path;
    }
    ToolSettings::setCurrent(settings);
    ListageTool tool;
    tool.window.links.cbCom.setChecked(true);
    double ms = 0;
    int found = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        found = tool.window.readers.DetectionLecteurs();
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    // Every port opened but the reader's waits for the time-out and the second after it
    // (other serial ports of the machine count too when they open).
    const int tried = tool.debugCount(QStringLiteral("-scan com"));
    const int unopened = tool.debugCount(QStringLiteral(" # erreur"));
    const int silentOpened = tried - unopened - found;
    const double floorMs =
        silentOpened * (tool.window.links.listageTimeout.value() + 1000.0) + 100 + 10.0 * (found + 1);
    state.counters["ports_tried"] = tried;
    reportRatio(state,
                "serial listage " + std::to_string(ports) + " port(s), " + std::to_string(tried) + " tried",
                ms, floorMs);
}
BENCHMARK(BM_SerialListage)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Readout of pages 0 to 6 over TCP

// The round trip of one page request sent by a bare socket to the virtual reader.
double bareRoundTrip(const QString &address, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), 10001);
    pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray request = EncodeFrame(QByteArray::fromHex("0115000000"));
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        socket.write(request);
        QByteArray got;
        QEventLoop loop;
        auto c = QObject::connect(&socket, &QIODevice::readyRead, [&] {
            got += socket.readAll();
            if (got.size() >= 6 && got.size() >= quint8(got[3]) + 6)
                loop.quit();
        });
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(c);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
}

void BM_ReadoutOverTcp(benchmark::State &state)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(QStringLiteral("127.0.91.20"));
    o.protection = false;
    o.broadcastListener = false;
    sim::Fleet fleet;
    QString error;
    if (!fleet.start(o, &error)) {
        state.SkipWithError("virtual reader did not start");
        for (auto _ : state) {
        }
        return;
    }
    const double floorPage = bareRoundTrip(QStringLiteral("127.0.91.20"), 200);
    ListageTool tool;
    TfPrincipale &w = tool.window;
    w.config.cbBip.setChecked(false); // no beep at the end: pages only
    w.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"),
                             QStringLiteral("127.0.91.20"));
    w.readers.rgReader.setItemIndex(0);
    w.readers.SelectReader();
    constexpr int kReadouts = 20;
    double perPage = 0;
    for (auto _ : state) {
        std::vector<double> pages;
        for (int i = 0; i < kReadouts; ++i) {
            QElapsedTimer clock;
            clock.start();
            w.readers.bVersionClick();
            // The readout resets the configuration controls first, with its 150 ms pause.
            pages.push_back((double(clock.nsecsElapsed()) / 1e6 - 150) / 7);
        }
        std::sort(pages.begin(), pages.end());
        perPage = pages[pages.size() / 2];
    }
    state.counters["page_ms"] = perPage;
    state.counters["floor_page_ms"] = floorPage;
    state.counters["ratio"] = floorPage > 0 ? perPage / floorPage : 0;
    summary["readout over tcp: per page (ms)"] = perPage;
    summary["readout over tcp: bare round trip (ms)"] = floorPage;
    summary["readout over tcp: page/round trip"] = floorPage > 0 ? perPage / floorPage : 0;
}
BENCHMARK(BM_ReadoutOverTcp)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) {
            s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8,192.168.77.0/24"));
            s.searchInterfaces = {QStringLiteral("lo")};
        },
        "Listage and readout against their floors (goal: within 10 % of the floor):", summary);
}
