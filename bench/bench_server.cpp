// Soak of the server mode (the readers that connect to the tool by themselves):
//  - 200 reader connections opened and closed (virtual readers that connect, are greeted
//    with their synchronisation and leave), with garbage clients and a client that never
//    reads its bytes connected meanwhile;
//  - the window's event loop measured all along: the worst lateness of a 10 ms timer during
//    the soak against the same timer while the tool is idle, in the same run;
//  - the memory: resident size after a first round of connections and at the end, when
//    every connection is closed again.
// The benchmark runs once and reports counters; a summary is printed at the end.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>


#include "BenchProbes.h"
#include "BenchTool.h"
#include "links/Tdm01.h"
#include "sim/host/Fleet.h"

namespace {

constexpr quint16 kPort = 38990;
constexpr int kReaders = 20;
constexpr int kRounds = 10; // 20 readers x 10 rounds = 200 connections
constexpr int kGarbageClients = 20;

std::map<std::string, double> summary;

bool pumpUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void BM_ServerSoak(benchmark::State &state)
{
    for (auto _ : state) {
        BenchTool bench;
        TfPrincipale &w = bench.window;
        w.links.cbSynchro.setChecked(false);
        // Short time-outs while the misbehaving clients connect (they never answer).
        w.links.setAnswerTimeout(200);
        w.links.listageTimeout.setValue(200);
        if (!StartServer(w, kPort)) {
            state.SkipWithError("the server does not start");
            return;
        }
        std::vector<std::unique_ptr<sim::Fleet>> readers;
        for (int i = 0; i < kReaders; ++i) {
            sim::FleetOptions o;
            o.firstAddress = QHostAddress(QStringLiteral("127.0.160.%1").arg(2 + i));
            o.broadcastListener = false;
            o.host.trace = false;
            auto f = std::make_unique<sim::Fleet>();
            QString error;
            if (!f->start(o, &error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            readers.push_back(std::move(f));
        }
        int connected = 0;
        int disconnected = 0;
        QObject::connect(&w.dm.IdTCPServer1, &TcpServer::clientConnected, &w, [&] { ++connected; });
        QObject::connect(&w.dm.IdTCPServer1, &TcpServer::clientDisconnected, &w, [&] { ++disconnected; });
        int greeted = 0;
        QObject::connect(&w.links, &links::LinksPanel::serverFrameQueued, &w, [&](int, const QByteArray &frame) {
            greeted += frame.size() > 2 && quint8(frame[2]) == 0xE0;
        });

        LatenessProbe probe;
        probe.start();
        pumpUntil([] { return false; }, 1000);
        const qint64 idleWorst = LatenessProbe::worst(probe.stop());

        // The clients that misbehave stay connected during the soak.
        // Each from an address of its own: the server serves at most a few connections of
        // one address.
        QTcpSocket silent; // never reads
        silent.bind(QHostAddress(QStringLiteral("127.0.162.2")));
        silent.connectToHost(QHostAddress::LocalHost, kPort);
        std::vector<std::unique_ptr<QTcpSocket>> garbage;
        QRandomGenerator random(1234);
        for (int i = 0; i < kGarbageClients; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(QHostAddress(QStringLiteral("127.0.161.%1").arg(2 + i)));
            s->connectToHost(QHostAddress::LocalHost, kPort);
            garbage.push_back(std::move(s));
        }
        pumpUntil(
            [&] {
                return connected >= 1 + kGarbageClients &&
                       !w.links.busy();
            },
            30000);
        // The readers' answers may wait behind the garbage: the usual time-outs from here on.
        w.links.setAnswerTimeout(1000);
        w.links.listageTimeout.setValue(1250);
        for (auto &s : garbage) {
            // Random bytes that never form a frame (a start byte in random bytes begins one
            // that may well be valid), and a frame begun at the end, never ended.
            QByteArray junk(64 * 1024, '\0');
            for (char &c : junk)
                c = char(random.bounded(0xFD));
            s->write(junk + QByteArray::fromHex("FD0137"));
        }

        probe.start();
        QElapsedTimer soak;
        soak.start();
        double afterFirstRound = 0;
        int failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (auto &f : readers) {
                const int before = greeted;
                f->execute(QStringLiteral("server 1 connect 127.0.0.1:%1").arg(kPort));
                if (!pumpUntil([&] { return greeted > before && !w.links.busy(); }))
                    ++failed;
                // A command to the reader that connected last, then it leaves.
                if (!w.links.btnTCPBipClick())
                    ++failed;
                const int gone = disconnected;
                f->execute(QStringLiteral("server 1 disconnect"));
                pumpUntil([&] { return disconnected > gone; });
            }
            if (round == 0)
                afterFirstRound = residentKiB();
        }
        const double soakSeconds = double(soak.elapsed()) / 1000.0;
        for (auto &s : garbage)
            s->abort();
        pumpUntil([&] { return w.dm.IdTCPServer1.clientCount() == 1; });
        const qint64 soakWorst = LatenessProbe::worst(probe.stop());
        const double atEnd = residentKiB();
        silent.abort();
        pumpUntil([&] { return w.dm.IdTCPServer1.clientCount() == 0; });
        w.links.cbTCPSrv.setChecked(false);
        w.links.cbTCPSrvClick();

        const int readerConnections = kReaders * kRounds;
        state.counters["reader_connections"] = readerConnections;
        state.counters["connections_seen"] = connected;
        state.counters["disconnections_seen"] = disconnected;
        state.counters["failed_steps"] = failed;
        state.counters["idle_worst_late_ms"] = double(idleWorst);
        state.counters["soak_worst_late_ms"] = double(soakWorst);
        state.counters["rss_growth_kib"] = atEnd - afterFirstRound;
        summary["reader connections opened and closed"] = readerConnections;
        summary["connections seen (readers + misbehaving clients)"] = connected;
        summary["disconnections seen"] = disconnected;
        summary["failed greetings or commands"] = failed;
        summary["connections per second"] = readerConnections / soakSeconds;
        summary["timer lateness: worst idle (ms)"] = double(idleWorst);
        summary["timer lateness: worst during soak (ms)"] = double(soakWorst);
        summary["timer lateness: soak / idle (idle floored at 1 ms)"] =
            double(soakWorst) / double(std::max<qint64>(idleWorst, 1));
        summary["resident KiB after round 1"] = afterFirstRound;
        summary["resident KiB after round 10 (growth)"] = atEnd - afterFirstRound;
    }
}
BENCHMARK(BM_ServerSoak)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) { s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8")); },
        "Server soak (goal: every connection seen and closed, no failed step, no growth of memory, the "
        "window "
        "never late by more than a few tens of ms):",
        summary);
}
