// Speed of the full card read and write against the virtual reader over loopback TCP,
// measured against the floor of the same loopback in the same run: one full read (the
// presence command, then sixteen reads of 16 bytes) and one full write (the presence
// command, then sixteen writes of 16 bytes) through the grid window's handlers, protected
// as in the field, and the sum of the bare socket echoes of their seventeen frames, each the
// size of the larger of the frame and its answer on the wire. The tool and its floor are
// measured in turn, operation by operation; the ratio compares their medians.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "BenchPeers.h"
#include "BenchTool.h"
#include "cards/CardsPanel.h"
#include "links/Tdm01.h"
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

// One round trip of each of the seventeen frames of a full read or write, in ms.
double floorOf(TcpEcho &presence, TcpEcho &block)
{
    double total = presence.once();
    for (int i = 0; i < 16 && total >= 0; ++i) {
        const double one = block.once();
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
        fleet.execute(QStringLiteral("card 1 present 0x90 silent"));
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
        if (!presence.open(QHostAddress("127.0.117.202")) || !block.open(QHostAddress("127.0.117.203"))) {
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
        const auto ms = interleaved({tool1, [&] { return floorOf(presence, block); }}, kOperations);
        if (ms.empty()) {
            state.SkipWithError("an operation failed");
            return;
        }
        const double t = median(ms[0]);
        const double f = median(ms[1]);
        const std::string name = write ? "full write" : "full read";
        state.counters["tool_median_ms"] = t;
        state.counters["floor_median_ms"] = f;
        state.counters["ratio"] = f > 0 ? t / f : 0;
        summary[name + ", tool median (ms)"] = t;
        summary[name + ", floor median (ms)"] = f;
        summary[name + ", ratio"] = f > 0 ? t / f : 0;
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
