// Speed of the send path against the virtual reader, measured against the floor of the same
// loopback in the same run:
//  - TCP: median round trip of one command through SendCommand (frame, urgent write, receive
//    path, dispatcher) to the in-process virtual reader, and of the same bytes through two
//    bare socket echoes: the Qt echo, and the raw echo (blocking C sockets with TCP_NODELAY,
//    the echo in a thread of its own), the true floor; both ratios;
//  - a pseudo-terminal: the same, against a bare pseudo-terminal echo;
//  - the processor time the tool uses while it waits 2 s for an answer that never comes.
// The tool and its floor are measured in turn, command by command, so that both see the same
// machine. Each benchmark runs once (2,000 commands each) and reports its figures as
// counters; a summary is printed at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpServer>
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

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include "links/Tdm01.h"
#include "platform/SerialPorts.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"

#include "BenchPeers.h"
#include "BenchTool.h"
#include "ui/ScriptedDialogs.h"

namespace {

constexpr int kCommands = 2000;
// The beep command: goes out in clear, answered with an empty answer.
const QByteArray kBeep = EncodeFrame(QByteArray::fromHex("0137000200"));

std::map<std::string, double> summary;

// The tool and one round trip of the beep command.
struct BeepTool : BenchTool {
    // Milliseconds of one beep through SendCommand; -1 when it failed.
    double beep()
    {
        QElapsedTimer clock;
        clock.start();
        const bool ok = window.links.SendCommand("1", "FD", "37", "0", "2", "0").ok;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        return ok ? ms : -1;
    }
};

// A bare client of the virtual reader's data port, in turn with `other`: the floor that
// includes the reader's own work (the tool's socket must be closed first: the module takes
// one client at a time).
std::vector<std::vector<double>> bareClient(const QHostAddress &address, const Probe &other, int count)
{
    QTcpSocket client;
    bool ready = false;
    for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
        client.abort();
        client.connectToHost(address, 10001);
        if (!client.waitForConnected(1000))
            continue;
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ready = exchange(client, kBeep, 6, 200) >= 0;
    }
    if (!ready)
        return {};
    return interleaved({[&] { return exchange(client, kBeep, 6); }, other}, count);
}

// A bare pseudo-terminal echo (the other side answers what it reads) and a serial port client.
struct PtyEcho {
    int master = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QSerialPort port;

    ~PtyEcho()
    {
        port.close();
        notifier.reset();
        if (master >= 0)
            ::close(master);
    }
    bool open()
    {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        ::close(slave);
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                (void)!::write(master, buffer, size_t(n));
        });
        port.setPortName(QString::fromLocal8Bit(name));
        port.setBaudRate(57600);
        return port.open(QIODevice::ReadWrite);
    }
    double once() { return exchange(port, kBeep, kBeep.size()); }
};

// `tool`, `echo` and `raw` (the raw echo; none for the pseudo-terminal) were taken in turn,
// then `client` (a bare client of the reader) and `echo2` in turn: the ratios compare medians
// of the same moments.
void report(benchmark::State &state, const std::string &name, const std::vector<double> &tool,
            const std::vector<double> &echo, const std::vector<double> &raw,
            const std::vector<double> &client, const std::vector<double> &echo2)
{
    const double t = median(tool);
    const double e = median(echo);
    const double ratio = e > 0 ? t / e : 0;
    if (!raw.empty()) {
        const double r = median(raw);
        state.counters["raw_echo_median_us"] = r * 1000;
        state.counters["raw_ratio"] = r > 0 ? t / r : 0;
        summary[name + " raw echo median (us)"] = r * 1000;
        summary[name + " ratio to the raw floor"] = r > 0 ? t / r : 0;
    }
    const double clientRatio = median(echo2) > 0 ? median(client) / median(echo2) : 0;
    state.counters["tool_median_us"] = t * 1000;
    state.counters["echo_median_us"] = e * 1000;
    state.counters["ratio"] = ratio;
    state.counters["bare_client_ratio"] = clientRatio;
    summary[name + " tool median (us)"] = t * 1000;
    summary[name + " echo median (us)"] = e * 1000;
    summary[name + " ratio"] = ratio;
    summary[name + " bare client->reader ratio"] = clientRatio;
    summary[name + " tool/bare client"] = clientRatio > 0 ? ratio / clientRatio : 0;
}

void BM_TcpRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        sim::Fleet fleet;
        QString error;
        if (!fleet.start(readerOptions("127.0.70.2"), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        BeepTool tool;
        if (!tool.window.links.ConnectSocket("127.0.70.2")) {
            state.SkipWithError("no connection to the virtual reader");
            return;
        }
        tool.window.links.send.linkKind = LINK_IP;
        tool.window.links.cbLogDbg.setChecked(state.range(0) != 0);
        TcpEcho echo;
        echo.payload = kBeep;
        RawEcho raw;
        raw.payload = kBeep;
        if (!echo.open(QHostAddress("127.0.70.3")) || !raw.open(QHostAddress("127.0.70.6"))) {
            state.SkipWithError("no bare echo");
            return;
        }
        const auto ms = interleaved(
            {[&] { return tool.beep(); }, [&] { return echo.once(); }, [&] { return raw.once(); }}, kCommands);
        if (ms.empty()) {
            state.SkipWithError("a command failed");
            return;
        }
        tool.window.dm.WSocket1.close();
        const auto client = bareClient(
            QHostAddress("127.0.70.2"), [&] { return echo.once(); }, kCommands);
        if (client.empty()) {
            state.SkipWithError("no bare client of the virtual reader");
            return;
        }
        report(state, state.range(0) ? "TCP, log in/out" : "TCP, no frame log", ms[0], ms[1], ms[2],
               client[0], client[1]);
    }
}
BENCHMARK(BM_TcpRoundTrip)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PtyRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        sim::Fleet fleet;
        sim::FleetOptions o = readerOptions("127.0.70.4");
        o.host.ip = false;
        o.host.pty = true;
        QString error;
        if (!fleet.start(o, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        BeepTool tool;
        const int n = SerialPorts::numberFor(fleet.reader(1)->ptyPath());
        if (!tool.window.links.OpenSerialPort(n)) {
            state.SkipWithError("the pseudo-terminal does not open");
            return;
        }
        tool.window.links.send.linkKind = n;
        PtyEcho echo;
        if (!echo.open()) {
            state.SkipWithError("no bare pseudo-terminal echo");
            return;
        }
        const auto ms = interleaved({[&] { return tool.beep(); }, [&] { return echo.once(); }}, kCommands);
        if (ms.empty()) {
            state.SkipWithError("a command failed");
            return;
        }
        // The floor with the reader's own work: a bare serial client of its pseudo-terminal.
        tool.window.links.CloseSerialPort();
        QSerialPort port;
        port.setPortName(fleet.reader(1)->ptyPath());
        port.setBaudRate(57600);
        const auto client =
            port.open(QIODevice::ReadWrite)
                ? interleaved({[&] { return exchange(port, kBeep, 6); }, [&] { return echo.once(); }},
                              kCommands)
                : std::vector<std::vector<double>>{};
        if (client.empty()) {
            state.SkipWithError("no bare client of the virtual reader");
            return;
        }
        report(state, "pty, log in/out", ms[0], ms[1], {}, client[0], client[1]);
    }
}
BENCHMARK(BM_PtyRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleWaitForNoAnswer(benchmark::State &state)
{
    for (auto _ : state) {
        sim::Fleet fleet;
        QString error;
        if (!fleet.start(readerOptions("127.0.70.5"), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        BeepTool tool;
        if (!tool.window.links.ConnectSocket("127.0.70.5")) {
            state.SkipWithError("no connection to the virtual reader");
            return;
        }
        tool.window.links.send.linkKind = LINK_IP;
        fleet.execute("fault 1 noanswer");
        tool.window.dm.TimerTimeOut.setInterval(2000);
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        tool.window.links.SendCommand("1", "FD", "37", "0", "2", "0");
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.counters["wait_s"] = seconds;
        state.counters["cpu_ms"] = cpu * 1000;
        state.counters["cpu_percent"] = 100 * cpu / seconds;
        summary["idle wait: seconds"] = seconds;
        summary["idle wait: cpu % of one core"] = 100 * cpu / seconds;
    }
}
BENCHMARK(BM_IdleWaitForNoAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const std::string title = "Round trips over " + std::to_string(kCommands) +
                              " commands (goal: ratio at most 1.5; the ratio to the raw floor shows "
                              "what the event loops cost), idle wait (goal: under 2 %):";
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) { s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8")); },
        title.c_str(), summary);
}
