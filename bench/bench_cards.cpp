// Speed of the full card read and write against the virtual reader over loopback TCP,
// measured against the floors of the same loopback in the same run (the Qt echo, and the raw
// echo of blocking C sockets with TCP_NODELAY in a thread of its own): one full read (the
// presence command, then sixteen reads of 16 bytes) and one full write (the presence
// command, then sixteen writes of 16 bytes) through the grid window's handlers, protected
// as in the field, and the sum of the bare socket echoes of their seventeen frames, each the
// size of the larger of the frame and its answer on the wire. The tool and its floor are
// measured in turn, operation by operation; the ratio compares their medians.
// The reader's own work is part of every round trip of the tool and of none of the echoes:
// a bare client that sends the same seventeen frames to the reader (in clear) is measured
// against the same floor, so that the share of the tool itself shows.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "BenchPeers.h"
#include "BenchTool.h"
#include "cards/CardsPanel.h"
#include "links/Tdm01.h"
#include "protocol/Codec.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"

namespace {

constexpr int kOperations = 200;
// Bytes on the wire of the larger of each frame and its answer: the presence command (7),
// a protected read and its 16 protected bytes (28), a protected write of 16 bytes (29).
constexpr int kPresenceBytes = 7;
constexpr int kReadBytes = 28;
constexpr int kWriteBytes = 29;

std::map<std::string, double> summary;

// One round trip of each of the seventeen frames of a full read or write, in ms, through the
// Qt echoes or the raw ones.
template <class Echo>
double floorOf(Echo &presence, Echo &block)
{
    double total = presence.once();
    for (int i = 0; i < 16 && total >= 0; ++i) {
        const double one = block.once();
        total = one < 0 ? -1 : total + one;
    }
    return total;
}

// The seventeen frames of a full read or write in clear, as a bare client sends them, and
// the bytes of their answers.
struct BareFrames {
    QList<QByteArray> frames;
    QList<qsizetype> answers;
};

BareFrames bareFrames(bool write)
{
    BareFrames b;
    b.frames << EncodeFrame(QByteArray::fromHex("0164000000"));
    b.answers << 6;
    for (int block = 0; block < 16; ++block) {
        QByteArray command = QByteArray::fromHex(write ? "01A10000" : "0111000010");
        command[3] = char(block * 16);
        if (write)
            command += QByteArray(1, char(16)) + QByteArray(16, '\0');
        b.frames << EncodeFrame(command);
        b.answers << (write ? 6 : 22);
    }
    return b;
}

double bareOperation(QTcpSocket &client, const BareFrames &b)
{
    double total = 0;
    for (qsizetype i = 0; i < b.frames.size() && total >= 0; ++i) {
        const double one = exchange(client, b.frames[i], b.answers[i]);
        total = one < 0 ? -1 : total + one;
    }
    return total;
}

void BM_FullCard(benchmark::State &state)
{
    const bool write = state.range(0) != 0;
    for (auto _ : state) {
        sim::Fleet fleet;
        QString error;
        if (!fleet.start(readerOptions("127.0.117.201"), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        // A card of zeros but its serial number: its answers need no stuffing.
        fleet.execute(QStringLiteral("card 1 present 0x90 silent factory serial=04A1117000005E11"));
        BenchTool tool;
        TfPrincipale &w = tool.window;
        w.config.cbBip.setChecked(false);
        w.config.rgGache.setItemIndex(0);
        if (!w.links.ConnectSocket("127.0.117.201")) {
            state.SkipWithError("no connection to the virtual reader");
            return;
        }
        w.links.send.linkKind = LINK_IP;
        if (!w.links.Synchronise(1).ok) {
            state.SkipWithError("no synchronisation");
            return;
        }
        cards::CardsPanel &c = w.cards;
        c.OpenCardGrid();
        TcpEcho presence, block;
        presence.payload = QByteArray(kPresenceBytes, '\x55');
        block.payload = QByteArray(write ? kWriteBytes : kReadBytes, '\x55');
        RawEcho rawPresence, rawBlock;
        rawPresence.payload = presence.payload;
        rawBlock.payload = block.payload;
        if (!presence.open(QHostAddress("127.0.117.202")) || !block.open(QHostAddress("127.0.117.203")) ||
            !rawPresence.open(QHostAddress("127.0.117.204")) || !rawBlock.open(QHostAddress("127.0.117.205"))) {
            state.SkipWithError("no bare echo");
            return;
        }
        const auto tool1 = [&] {
            QElapsedTimer clock;
            clock.start();
            const cards::FullCardResult r = write ? c.bWriteFullCardClick() : c.bReadFullCardClick();
            // The serial number's block is refused by the card on a write.
            const bool ok = r.present && (write ? r.failedBlocks.size() <= 1 : r.failedBlocks.isEmpty());
            return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
        };
        const auto ms = interleaved(
            {tool1, [&] { return floorOf(presence, block); }, [&] { return floorOf(rawPresence, rawBlock); }},
            kOperations);
        if (ms.empty()) {
            state.SkipWithError("an operation failed");
            return;
        }
        // The reader takes one client at a time: the tool's socket goes first; a plain
        // synchronisation ends the protection session.
        w.dm.WSocket1.close();
        QTcpSocket client;
        client.connectToHost(QHostAddress("127.0.117.201"), 10001);
        const BareFrames frames = bareFrames(write);
        if (!client.waitForConnected(2000) ||
            exchange(client, EncodeFrame(QByteArray::fromHex("01E0000000")), 6) < 0) {
            state.SkipWithError("no bare client of the virtual reader");
            return;
        }
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const auto bare = interleaved(
            {[&] { return bareOperation(client, frames); }, [&] { return floorOf(presence, block); }},
            kOperations);
        if (bare.empty()) {
            state.SkipWithError("a bare operation failed");
            return;
        }
        const double t = median(ms[0]);
        const double f = median(ms[1]);
        const double raw = median(ms[2]);
        const double readerRatio = median(bare[1]) > 0 ? median(bare[0]) / median(bare[1]) : 0;
        const std::string name = write ? "full write" : "full read";
        state.counters["tool_median_ms"] = t;
        state.counters["floor_median_ms"] = f;
        state.counters["ratio"] = f > 0 ? t / f : 0;
        state.counters["bare_client_ratio"] = readerRatio;
        state.counters["raw_floor_median_ms"] = raw;
        state.counters["raw_ratio"] = raw > 0 ? t / raw : 0;
        summary[name + ", tool median (ms)"] = t;
        summary[name + ", floor median (ms)"] = f;
        summary[name + ", ratio"] = f > 0 ? t / f : 0;
        summary[name + ", raw floor median (ms)"] = raw;
        summary[name + ", ratio to the raw floor"] = raw > 0 ? t / raw : 0;
        summary[name + ", bare client->reader ratio"] = readerRatio;
        summary[name + ", tool/bare client"] = readerRatio > 0 && f > 0 ? (t / f) / readerRatio : 0;
    }
}
BENCHMARK(BM_FullCard)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const std::string title =
        "Full card read and write over loopback TCP, " + std::to_string(kOperations) +
        " each, against the sum of the bare echoes of their 17 frames (goal: ratio at most 1.3):";
    return RunBenchmarks(
        argc, argv,
        [](ToolSettings &s) { s.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8")); },
        title.c_str(), summary);
}
