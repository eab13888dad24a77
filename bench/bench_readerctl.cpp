// readerctl as a technician's script runs it: a new process per command, end to end (start,
// link opened, reader found and synchronised, the command, links closed, exit), against one
// virtual reader of this process on the loopback (IP) and on a pseudo-terminal (serial):
//  - beep: the shortest job (one command after the synchronisation);
//  - version: the listage, the synchronisation and the readout of the reader's pages;
//  - --version: the process alone (start and exit, no reader), the floor of the others.
// Every figure is printed again in a summary at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <map>
#include <memory>
#include <string>

#include "platform/Delay.h"
#include "platform/Settings.h"
#include "sim/host/Fleet.h"
#include "sim/host/ReaderHost.h"

#include "BenchTool.h"

namespace {

std::map<std::string, double> summary;

struct Readers {
    std::unique_ptr<sim::Fleet> ip;
    std::unique_ptr<sim::Fleet> serial;
};

Readers &readers()
{
    static Readers r;
    if (!r.ip) {
        sim::FleetOptions o;
        o.firstAddress = QHostAddress(QStringLiteral("127.0.93.2"));
        o.broadcastListener = false;
        r.ip = std::make_unique<sim::Fleet>();
        QString error;
        if (!r.ip->start(o, &error))
            std::fprintf(stderr, "virtual reader: %s\n", qPrintable(error));
        o.firstAddress = QHostAddress(QStringLiteral("127.0.93.3"));
        o.host.ip = false;
        o.host.pty = true;
        r.serial = std::make_unique<sim::Fleet>();
        if (!r.serial->start(o, &error))
            std::fprintf(stderr, "virtual reader: %s\n", qPrintable(error));
    }
    return r;
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const CipherKey &key = ToolSettings::current().key;
    QString words;
    for (quint32 w : key.words)
        words += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    env.insert(QStringLiteral("READERDESK_SETTINGS"), QStringLiteral("/nonexistent/readerdesk.ini"));
    env.insert(QStringLiteral("READERDESK_KEY"), words.toUpper());
    env.insert(QStringLiteral("READERDESK_SYNC"),
               QStringLiteral("%1").arg(key.syncSession, 4, 16, QLatin1Char('0')).toUpper());
    env.insert(QStringLiteral("READERDESK_ALLOW"), QStringLiteral("127.0.0.0/8"));
    env.insert(QStringLiteral("READERDESK_LOG_DIR"), qEnvironmentVariable("READERDESK_LOG_DIR"));
    env.insert(QStringLiteral("READERDESK_SERIAL_PORTS"), readers().serial->reader(1)->ptyPath());
    return env;
}

// One readerctl run to its end, the readers served meanwhile; false when it failed.
bool runReaderctl(const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/readerctl"), args);
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 30000)
        Delay(1);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Run(benchmark::State &state, const QStringList &args, const std::string &name)
{
    readers();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!runReaderctl(args)) {
            state.SkipWithError("readerctl failed");
            return;
        }
        total += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["ms"] = total / double(state.iterations());
    summary[name + " (ms)"] = total / double(state.iterations());
}

void BM_VersionOption(benchmark::State &state)
{
    Run(state, {QStringLiteral("--version")}, "readerctl --version");
}

void BM_BeepIp(benchmark::State &state)
{
    Run(state, {QStringLiteral("beep"), QStringLiteral("--ip"), QStringLiteral("127.0.93.2")}, "beep, IP");
}

void BM_VersionIp(benchmark::State &state)
{
    Run(state, {QStringLiteral("version"), QStringLiteral("--ip"), QStringLiteral("127.0.93.2")},
        "version, IP");
}

void BM_BeepSerial(benchmark::State &state)
{
    Run(state, {QStringLiteral("beep"), QStringLiteral("--com"), readers().serial->reader(1)->ptyPath()},
        "beep, serial");
}

void BM_VersionSerial(benchmark::State &state)
{
    Run(state, {QStringLiteral("version"), QStringLiteral("--com"), readers().serial->reader(1)->ptyPath()},
        "version, serial");
}

} // namespace

BENCHMARK(BM_VersionOption)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BeepIp)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_VersionIp)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BeepSerial)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VersionSerial)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, [](ToolSettings &) {}, "readerctl, one process per command, end to end", summary);
}
