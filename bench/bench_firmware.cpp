// Speed of the firmware sending (the record walk and its frames, as the update script's
// sending step runs it) against the virtual reader in its bootloader:
//  - over loopback TCP, a 1 MiB package of protected load records, measured against the sum
//    of the bare socket echoes of its frames, each the size of the frame on the wire, through
//    the Qt echo and through the raw echo (blocking C sockets, TCP_NODELAY, its own thread); the
//    tool and its floor are measured in turn, package by package; a bare client that sends
//    the same records in clear to the reader shows the reader's own share;
//  - over a pseudo-terminal that carries 57,600 bit/s (10 bits a byte each way), the same
//    package measured against the wire time of the bytes the tool sent.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "BenchPeers.h"
#include "BenchTool.h"
#include "firmware/FirmwarePanel.h"
#include "links/Tdm01.h"
#include "platform/SerialPorts.h"
#include "protocol/Codec.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"
#include "sim/host/PtyPort.h"

namespace {

// Records of the largest size a protected frame carries.
constexpr int kRecord = kMaxProtectedCommandData;
constexpr int kRecords = 1048576 / (kRecord + 2);
// A protected load frame on the wire: FD NUM, then INS P1 P2 P3, the 6-byte nonce and the
// data, CHK; a few of its bytes need stuffing. Its answer (6 bytes) is smaller.
constexpr int kFrameBytes = 1 + 1 + 4 + 6 + kRecord + 1 + 6;
constexpr int kPackages = 15;

std::map<std::string, double> summary;

QByteArray Package()
{
    QByteArray p;
    for (int i = 0; i < kRecords; ++i) {
        p.append('L').append(char(kRecord));
        for (int j = 0; j < kRecord; ++j)
            p.append(char((i + j) % 0xF0));
    }
    p.append(QByteArray(1048576 - p.size(), char(0xFF)));
    return p;
}

// The tool, its package prepared, the virtual reader in its bootloader; false when the
// set-up failed.
struct Sender {
    BenchTool tool;
    TfPrincipale &w = tool.window;
    QTemporaryDir dir;

    bool prepare()
    {
        const QString path = dir.filePath(QStringLiteral("bench.fGovl"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(Package()) != 1048576)
            return false;
        f.close();
        w.config.cbBip.setChecked(false);
        w.firmware.state.firmwarePath = path;
        w.firmware.state.package = firmware::ReadPackage(path, false).package;
        return w.firmware.PrepareFOVL();
    }
    // One sending of the package; ms, -1 when a record failed.
    double send()
    {
        QElapsedTimer clock;
        clock.start();
        w.firmware.SendFOVL();
        // The idle moment after the sending (the logs trimmed) is the tool's work too.
        w.shell.ApplicationIdle();
        const bool ok = w.firmware.state.updated && w.firmware.state.recordsSent == kRecords;
        w.firmware.state.updated = false;
        w.firmware.TimerCmd.setEnabled(false);
        return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }
};

bool IntoBootloader(sim::Fleet &fleet)
{
    fleet.execute(QStringLiteral("reboot 1 bootloader"));
    pumpUntil([&] { return !fleet.reader(1)->restarting(0); });
    return !fleet.reader(1)->restarting(0);
}

// The package's frames through the Qt echo or the raw one.
template <class Echo>
double FloorOfPackage(Echo &echo)
{
    double total = 0;
    for (int i = 0; i < kRecords && total >= 0; ++i) {
        const double one = echo.once();
        total = one < 0 ? -1 : total + one;
    }
    return total;
}

void BM_PackageOverTcp(benchmark::State &state)
{
    for (auto _ : state) {
        sim::Fleet fleet;
        QString error;
        sim::FleetOptions o = readerOptions("127.0.118.201");
        o.host.restartMs = 50;
        if (!fleet.start(o, &error) || !IntoBootloader(fleet)) {
            state.SkipWithError("no virtual reader in its bootloader");
            return;
        }
        Sender s;
        if (!s.prepare()) {
            state.SkipWithError("the package could not be prepared");
            return;
        }
        if (!s.w.links.ConnectSocket("127.0.118.201")) {
            state.SkipWithError("no connection to the virtual reader");
            return;
        }
        s.w.links.send.linkKind = LINK_IP;
        // "log in/out": every frame in the debug log (the default), or not.
        const bool logged = state.range(0) != 0;
        s.w.links.cbLogDbg.setChecked(logged);
        if (!s.w.links.Synchronise(1).ok) {
            state.SkipWithError("no synchronisation");
            return;
        }
        TcpEcho echo;
        echo.payload = QByteArray(kFrameBytes, '\x55');
        RawEcho raw;
        raw.payload = echo.payload;
        if (!echo.open(QHostAddress("127.0.118.202")) || !raw.open(QHostAddress("127.0.118.204"))) {
            state.SkipWithError("no bare echo");
            return;
        }
        const auto ms = interleaved({[&] { return s.send(); }, [&] { return FloorOfPackage(echo); },
                                     [&] { return FloorOfPackage(raw); }},
                                    kPackages);
        if (ms.empty()) {
            state.SkipWithError("a sending failed");
            return;
        }
        // The reader's own share: a bare client sends the same records in clear.
        s.w.dm.WSocket1.close();
        QTcpSocket client;
        client.connectToHost(QHostAddress("127.0.118.201"), 10001);
        if (!client.waitForConnected(2000) ||
            exchange(client, EncodeFrame(QByteArray::fromHex("01E0000000")), 6) < 0) {
            state.SkipWithError("no bare client of the virtual reader");
            return;
        }
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QList<QByteArray> frames;
        const QByteArray package = Package();
        for (int i = 0; i < kRecords; ++i) {
            QByteArray body = QByteArray::fromHex("01D00000");
            body.append(char(kRecord)).append(package.mid(i * (kRecord + 2) + 2, kRecord));
            frames << EncodeFrame(body);
        }
        const auto bare = interleaved({[&] {
                                           double total = 0;
                                           for (const QByteArray &frame : frames) {
                                               const double one = exchange(client, frame, 6);
                                               if (one < 0)
                                                   return -1.0;
                                               total += one;
                                           }
                                           return total;
                                       },
                                       [&] { return FloorOfPackage(echo); }},
                                      kPackages);
        if (bare.empty()) {
            state.SkipWithError("a bare sending failed");
            return;
        }
        const double t = median(ms[0]);
        const double f = median(ms[1]);
        const double rawFloor = median(ms[2]);
        const double readerRatio = median(bare[1]) > 0 ? median(bare[0]) / median(bare[1]) : 0;
        state.counters["tool_median_ms"] = t;
        state.counters["floor_median_ms"] = f;
        state.counters["ratio"] = f > 0 ? t / f : 0;
        state.counters["bare_client_ratio"] = readerRatio;
        state.counters["raw_floor_median_ms"] = rawFloor;
        state.counters["raw_ratio"] = rawFloor > 0 ? t / rawFloor : 0;
        const std::string name = logged ? "tcp, log in/out" : "tcp, no frame log";
        summary[name + ", tool median (ms)"] = t;
        summary[name + ", floor median (ms)"] = f;
        summary[name + ", ratio (goal <= 1.3)"] = f > 0 ? t / f : 0;
        summary[name + ", raw floor median (ms)"] = rawFloor;
        summary[name + ", ratio to the raw floor"] = rawFloor > 0 ? t / rawFloor : 0;
        summary[name + ", bare client->reader ratio"] = readerRatio;
    }
}
BENCHMARK(BM_PackageOverTcp)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PackageOverSerial(benchmark::State &state)
{
    for (auto _ : state) {
        sim::Fleet fleet;
        sim::FleetOptions o = readerOptions("127.0.118.203");
        o.host.ip = false;
        o.host.pty = true;
        o.host.ptyBitsPerSecond = 57600;
        o.host.restartMs = 50;
        QString error;
        if (!fleet.start(o, &error) || !IntoBootloader(fleet)) {
            state.SkipWithError("no virtual reader in its bootloader");
            return;
        }
        Sender s;
        if (!s.prepare()) {
            state.SkipWithError("the package could not be prepared");
            return;
        }
        const int n = SerialPorts::numberFor(fleet.reader(1)->ptyPath());
        if (!s.w.links.OpenSerialPort(n)) {
            state.SkipWithError("the pseudo-terminal does not open");
            return;
        }
        s.w.links.send.linkKind = n;
        if (!s.w.links.Synchronise(1).ok) {
            state.SkipWithError("no synchronisation");
            return;
        }
        const qint64 before = fleet.reader(1)->pty()->bytesIn();
        const double t = s.send();
        if (t < 0) {
            state.SkipWithError("the sending failed");
            return;
        }
        const qint64 sent = fleet.reader(1)->pty()->bytesIn() - before;
        const double wire = double(sent) * 10 * 1000 / 57600;
        state.counters["tool_ms"] = t;
        state.counters["wire_ms"] = wire;
        state.counters["ratio"] = wire > 0 ? t / wire : 0;
        summary["pty 57600 bit/s, tool (ms)"] = t;
        summary["pty 57600 bit/s, wire time of the bytes sent (ms)"] = wire;
        summary["pty 57600 bit/s, ratio (goal <= 1.1)"] = wire > 0 ? t / wire : 0;
    }
}
BENCHMARK(BM_PackageOverSerial)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) { s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8")); },
        "Firmware package of 1 MiB sent to the bootloader:", summary);
}
