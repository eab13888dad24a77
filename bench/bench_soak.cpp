// Soak of the window: the real window (offscreen) with ten virtual readers (readersim
// processes, so that the memory measured is the window's) connected to the tool's server,
// sending the card events and passages of thirty minutes of a busy entrance (a card every
// 3 s at each reader, taken away, then its passage), faster than real time.
//  - memory: the resident size once the first minute of events has gone through, and at
//    the end (the logs' trimming must hold it);
//  - the window's event loop: the lateness of a 10 ms timer, 99th percentile and worst,
//    while the tool is idle, while the events flow, and while the events flow during a
//    Listage (a serial port with a reader), a readout over TCP and a firmware transfer to
//    a reader in its bootloader.
// The benchmark runs once and reports counters; a summary is printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "BenchProbes.h"
#include "BenchTool.h"
#include "MainWindow.h"
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace {

constexpr quint16 kPort = 38992;
constexpr int kReaders = 10;
constexpr int kMinutes = 30;
constexpr int kCardsPerReader = kMinutes * 60 / 3;
constexpr int kRoundsPerMinute = kCardsPerReader / kMinutes;
const QString kEventReaders = QStringLiteral("127.0.171.%1"); // 2 .. 11
const QString kJobReader = QStringLiteral("127.0.171.40");
const QString kSerialReader = QStringLiteral("127.0.171.41");

std::map<std::string, double> summary;

// The command line of a readersim process with one reader at `address`.
QStringList SimArguments(const QString &address, const QStringList &more = {})
{
    return QStringList{QStringLiteral("--address"), address, QStringLiteral("--no-protection"),
                       QStringLiteral("--no-broadcast"), QStringLiteral("--restart-ms"), QStringLiteral("50")} +
           more;
}

QJsonObject ReaderState(SimProcess &sim)
{
    return QJsonDocument::fromJson(sim.ask(QStringLiteral("state 1")).toUtf8()).object();
}

// A package of load records, padded to the 1 MiB buffer as the maker's files are.
QByteArray Package(int records)
{
    QByteArray p;
    for (int i = 0; i < records; ++i) {
        p.append('L').append(char(200));
        for (int j = 0; j < 200; ++j)
            p.append(char((i * 7 + j) % 0xF0));
    }
    p.append(QByteArray(1048576 - p.size(), char(0xFF)));
    return p;
}

// The events of the entrance: one round is a card presented, taken away and its passage at
// every reader. Between the jobs a round goes out as soon as the tool has taken the last
// one; during a job the rounds go out from a timer, so that the events keep flowing while
// the job runs its own waits.
class Entrance {
public:
    explicit Entrance(std::vector<std::unique_ptr<SimProcess>> &readers) : readers_(readers)
    {
        // While a job runs: a round every 100 ms, thirty times the entrance's own pace.
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] { round(); });
    }
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    int rounds() const { return rounds_; }

    void round()
    {
        for (auto &reader : readers_) {
            // A new card each time: its serial number counts the rounds.
            reader->send(QStringLiteral("card 1 present 0x90 serial=04A11170%1").arg(rounds_, 8, 16, QChar(u'0')));
            reader->send(QStringLiteral("card 1 remove"));
            reader->send(QStringLiteral("passage 1 granted"));
        }
        ++rounds_;
    }

private:
    std::vector<std::unique_ptr<SimProcess>> &readers_;
    QTimer timer_;
    int rounds_ = 0;
};

void lateness(const std::string &phase, const std::vector<qint64> &late)
{
    summary["lateness " + phase + ": p99 (ms)"] = double(LatenessProbe::p99(late));
    summary["lateness " + phase + ": worst (ms)"] = double(LatenessProbe::worst(late));
}

void BM_WindowSoak(benchmark::State &state)
{
    for (auto _ : state) {
        SimProcess serial;
        SimProcess jobReader;
        if (!serial.start(SimArguments(kSerialReader, {QStringLiteral("--no-ip"), QStringLiteral("--pty")})) ||
            !jobReader.start(SimArguments(kJobReader))) {
            state.SkipWithError("the virtual readers of the jobs did not start");
            return;
        }
        const QString ptyPath = ReaderState(serial)["pty"].toString();
        if (ptyPath.isEmpty()) {
            state.SkipWithError("the serial reader has no pseudo-terminal");
            return;
        }
        ToolSettings settings = ToolSettings::current();
        settings.extraSerialPorts = {ptyPath};
        ToolSettings::setCurrent(settings);

        BenchTool bench;
        TfPrincipale &w = bench.window;
        MainWindow window(w);
        window.show();
        w.links.cbSynchro.setChecked(false);
        // The readers of the server are not the selected reader: no strike sent on passages.
        w.config.rgGache.setItemIndex(0);
        if (!StartServer(w, kPort)) {
            state.SkipWithError("the server does not start");
            return;
        }
        // Ten readers of the entrance (127.0.171.2 to .11), each connecting by itself to the
        // tool's server. They all carry number 1, as the reader of the jobs does: the tool
        // follows the number of every frame it receives, and a readout between events from
        // other numbers would go to the last of them.
        std::vector<std::unique_ptr<SimProcess>> readers;
        for (int i = 0; i < kReaders; ++i) {
            readers.push_back(std::make_unique<SimProcess>());
            if (!readers.back()->start(SimArguments(
                    kEventReaders.arg(2 + i), {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(kPort)}))) {
                state.SkipWithError("a virtual reader of the entrance did not start");
                return;
            }
        }
        int events = 0;
        QObject::connect(&w.links, &links::LinksPanel::serverFrameQueued, &w, [&](int, const QByteArray &frame) {
            events += frame.size() > 2 && (quint8(frame[2]) == 0x16 || quint8(frame[2]) == 0x17);
        });
        pumpUntil([&] { return w.dm.IdTCPServer1.clientCount() == kReaders && !w.links.busy(); }, 10000);
        if (w.dm.IdTCPServer1.clientCount() != kReaders) {
            state.SkipWithError("the readers did not all connect");
            return;
        }
        // Until the tool has taken every event sent so far and is idle again.
        const auto settle = [&](const Entrance &entrance) {
            pumpUntil(
                [&] {
                    return events >= kReaders * entrance.rounds() * 3 && !w.links.busy() &&
                           !w.dm.receivePath.hasFrames();
                },
                10000);
        };

        LatenessProbe probe;
        probe.start();
        pumpUntil([] { return false; }, 1000);
        lateness("idle", probe.stop());

        // The first minute, then the memory it settled at.
        Entrance entrance(readers);
        probe.start();
        QElapsedTimer clock;
        clock.start();
        while (entrance.rounds() < kRoundsPerMinute) {
            entrance.round();
            settle(entrance);
        }
        settle(entrance);
        const double afterFirstMinute = residentKiB();
        summary["heap in use KiB after the first minute"] = double(mallinfo2().uordblks) / 1024;

        // Events during the jobs: the timer sends rounds while each job waits for its reader.
        std::vector<qint64> eventsOnly = probe.stop();
        bool jobsOk = true;

        QElapsedTimer job;
        probe.start();
        entrance.start();
        job.start();
        w.links.cbCom.setChecked(true);
        const int found = w.readers.DetectionLecteurs();
        summary["listage: readers found (of 1)"] = found;
        summary["listage: time (ms)"] = double(job.elapsed());
        entrance.stop();
        lateness("listage (serial) with events", probe.stop());
        jobsOk &= found >= 1;
        w.links.cbCom.setChecked(false);
        settle(entrance);

        w.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), kJobReader);
        w.readers.rgReader.setItemIndex(w.readers.rgReader.count() - 1);
        w.readers.SelectReader();
        w.config.cbBip.setChecked(false);
        probe.start();
        entrance.start();
        job.start();
        for (int i = 0; i < 10; ++i)
            w.readers.bVersionClick();
        summary["readout x10: time (ms)"] = double(job.elapsed());
        entrance.stop();
        lateness("readout (tcp) x10 with events", probe.stop());
        settle(entrance);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("soak.fGovl"));
        QFile file(path);
        constexpr int kRecords = 1000;
        jobsOk &= file.open(QIODevice::WriteOnly) && file.write(Package(kRecords)) == 1048576;
        file.close();
        w.firmware.state.firmwarePath = path;
        w.firmware.state.package = firmware::ReadPackage(path, false).package;
        jobsOk &= w.firmware.PrepareFOVL();
        jobReader.ask(QStringLiteral("reboot 1 bootloader"));
        pumpUntil([&] {
            const QJsonObject s = ReaderState(jobReader);
            return s["mode"].toString() == QLatin1String("bootloader") && s["online"].toBool();
        });
        w.links.ConnectSocket(kJobReader);
        w.links.send.linkKind = LINK_IP;
        probe.start();
        entrance.start();
        job.start();
        w.firmware.SendFOVL();
        summary["firmware: records sent (of 1000)"] = w.firmware.state.recordsSent;
        summary["firmware: time (ms)"] = double(job.elapsed());
        entrance.stop();
        lateness("firmware transfer with events", probe.stop());
        jobsOk &= w.firmware.state.recordsSent == kRecords;
        w.firmware.TimerCmd.setEnabled(false);
        settle(entrance);

        const double afterJobs = residentKiB();

        // The rest of the thirty minutes, the memory every ten minutes.
        probe.start();
        while (entrance.rounds() < kCardsPerReader) {
            entrance.round();
            settle(entrance);
            if (entrance.rounds() % (10 * kRoundsPerMinute) == 0)
            {
                const std::string minute = std::to_string(entrance.rounds() / kRoundsPerMinute);
                summary["resident KiB at minute " + minute] = residentKiB();
                summary["heap in use KiB at minute " + minute] = double(mallinfo2().uordblks) / 1024;
            }
        }
        settle(entrance);
        for (qint64 l : probe.stop())
            eventsOnly.push_back(l);
        lateness("events only", eventsOnly);
        const double seconds = double(clock.elapsed()) / 1000.0;
        const double atEnd = residentKiB();

        const int expected = kReaders * entrance.rounds() * 3;
        state.counters["events_sent"] = expected;
        state.counters["events_seen"] = events;
        state.counters["rss_growth_kib"] = atEnd - afterFirstMinute;
        summary["events sent (cards, removals, passages)"] = expected;
        summary["events seen by the tool"] = events;
        summary["simulated minutes per real second"] = kMinutes / seconds;
        summary["jobs succeeded (1 = all three)"] = jobsOk ? 1 : 0;
        summary["resident KiB after the first minute"] = afterFirstMinute;
        summary["resident KiB after the jobs"] = afterJobs;
        summary["resident KiB growth to the end (goal < 10240)"] = atEnd - afterFirstMinute;
        summary["debug log lines at the end"] = w.shell.MemoDebug.lineCount();
        summary["main log lines at the end"] = w.shell.MainMemo.lineCount();

        w.links.cbTCPSrv.setChecked(false);
        w.links.cbTCPSrvClick();
    }
}
BENCHMARK(BM_WindowSoak)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) {
            s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8"));
            s.searchInterfaces = {QStringLiteral("lo")};
        },
        "Window soak, ten readers, thirty minutes of events (goals: memory growth under 10 MB, "
        "lateness p99 under 50 ms during the jobs):",
        summary);
}
