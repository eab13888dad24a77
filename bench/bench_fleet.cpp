// Speed of the site inventory: the readout of 20 virtual IP readers (readersim in a process
// of its own on loopback addresses), each on a tool of its own, against the same job on one
// reader in the same run:
//  - one reader: a tool, the selection, the synchronisation, pages 0 to 6, the closing;
//  - 20 readers read in parallel (goal: at most 3 times one reader);
//  - 20 readers one after another (about 20 times one reader), for comparison.
// And of the firmware campaign: a small package sent to one reader, then to 8 readers 4 at a
// time (goal: at most 2.5 times one reader's update).
// Every figure is printed again in a summary at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

#include "BenchPeers.h"
#include "BenchTool.h"
#include "fleet/Campaign.h"
#include "fleet/Inventory.h"

namespace {

constexpr int kReaders = 20;
std::map<std::string, double> summary;
double oneReaderMs = 0;

// Started with the first benchmark, stopped at the end of the program.
bool ReadersRunning()
{
    static std::unique_ptr<SimProcess> readers;
    static bool started = false;
    if (!readers) {
        readers = std::make_unique<SimProcess>();
        started = readers->start({QStringLiteral("--address"), QStringLiteral("127.0.206.2"), QStringLiteral("--count"),
                                  QString::number(kReaders), QStringLiteral("--no-broadcast"),
                                  QStringLiteral("--restart-ms"), QStringLiteral("50")});
    }
    return started;
}

QList<fleet::Target> Targets(int count)
{
    QList<fleet::Target> targets;
    for (int i = 0; i < count; ++i) {
        fleet::Target t;
        t.address = QStringLiteral("127.0.206.%1").arg(2 + i);
        t.number = 1 + i;
        targets << t;
    }
    return targets;
}

// Runs the readout job over `count` readers, `parallel` IP readers at a time; its time in ms.
double Inventory(benchmark::State &state, int count, int parallel)
{
    if (!ReadersRunning()) {
        state.SkipWithError("readersim did not start");
        return 0;
    }
    fleet::Runner runner;
    runner.parallel = parallel;
    const QList<fleet::Target> targets = Targets(count);
    QElapsedTimer clock;
    clock.start();
    const std::vector<fleet::Outcome> outcomes = runner.run(targets, fleet::ReadoutJob());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    for (const fleet::Outcome &o : outcomes)
        if (!o.ok)
            state.SkipWithError(("a reader was not read: " + o.error.toStdString()).c_str());
    return ms;
}

void BM_OneReader(benchmark::State &state)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += Inventory(state, 1, 1);
        ++n;
    }
    oneReaderMs = total / n;
    state.counters["time_ms"] = oneReaderMs;
    summary["one reader's readout (ms)"] = oneReaderMs;
}
BENCHMARK(BM_OneReader)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Inventory(benchmark::State &state)
{
    const int parallel = int(state.range(0));
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += Inventory(state, kReaders, parallel);
        ++n;
    }
    const double ms = total / n;
    const std::string name = "inventory of 20 IP readers, " + std::to_string(parallel) + " at a time";
    state.counters["time_ms"] = ms;
    state.counters["ratio"] = oneReaderMs > 0 ? ms / oneReaderMs : 0;
    summary[name + " (ms)"] = ms;
    summary[name + " / one reader"] = oneReaderMs > 0 ? ms / oneReaderMs : 0;
}
BENCHMARK(BM_Inventory)->Arg(kReaders)->Arg(8)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

// A small package: four load records, the new version, the restart.
QString PackageFile(const QTemporaryDir &dir)
{
    QByteArray p;
    for (int i = 0; i < 4; ++i)
        p.append('L').append(char(100)).append(QByteArray(100, char(i)));
    const QByteArray version("Reader V5.91 Mifare");
    p.append('A').append(char(version.size())).append(version).append("R\0", 2);
    const QString path = dir.filePath(QStringLiteral("bench.fGovl"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(p);
    return path;
}

double oneUpdateMs = 0;

// The firmware job over `count` readers, `parallel` at a time; its time in ms.
double Campaign(benchmark::State &state, int count, int parallel)
{
    if (!ReadersRunning()) {
        state.SkipWithError("readersim did not start");
        return 0;
    }
    QTemporaryDir dir;
    const QString package = PackageFile(dir);
    fleet::Runner runner;
    runner.parallel = parallel;
    QElapsedTimer clock;
    clock.start();
    const std::vector<fleet::Outcome> outcomes = runner.run(Targets(count), fleet::FirmwareJob(package));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    for (const fleet::Outcome &o : outcomes)
        if (!o.ok)
            state.SkipWithError(("a reader was not updated: " + o.error.toStdString()).c_str());
    return ms;
}

void BM_OneUpdate(benchmark::State &state)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += Campaign(state, 1, 1);
        ++n;
    }
    oneUpdateMs = total / n;
    state.counters["time_ms"] = oneUpdateMs;
    summary["one reader's firmware update (ms)"] = oneUpdateMs;
}
BENCHMARK(BM_OneUpdate)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Campaign(benchmark::State &state)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += Campaign(state, 8, 4);
        ++n;
    }
    const double ms = total / n;
    state.counters["time_ms"] = ms;
    state.counters["ratio"] = oneUpdateMs > 0 ? ms / oneUpdateMs : 0;
    summary["firmware campaign, 8 IP readers 4 at a time (ms)"] = ms;
    summary["firmware campaign, 8 IP readers 4 at a time / one reader"] = oneUpdateMs > 0 ? ms / oneUpdateMs : 0;
}
BENCHMARK(BM_Campaign)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, [](ToolSettings &) {}, "Fleet inventory and firmware campaign (time, and ratio to one reader's job)", summary);
}
