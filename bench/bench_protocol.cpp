// Frame codec speed: encoding, protecting, recognising and unprotecting an answer that carries
// 32 data bytes, each in plain and protected form, with the protected/plain ratios printed at
// the end of the run (time per frame and bytes on the wire).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include "protocol/Codec.h"

namespace {

constexpr int kDataBytes = 32;
constexpr quint8 kNum = 1;
constexpr quint8 kIns = 0x15;
constexpr quint8 kStatus = 0x90;
constexpr quint16 kSession = 0x2A10;

CipherKey benchKey()
{
    CipherKey key;
    key.words = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    key.syncSession = 0x1234;
    return key;
}

QByteArray payload()
{
    QByteArray data;
    for (int i = 0; i < kDataBytes; ++i)
        data.append(char(0xE0 + i)); // 0xE0..0xFF: the last six are stuffed
    return data;
}

QByteArray plainBody()
{
    QByteArray body;
    body.append(char(kNum))
        .append(char(kIns))
        .append(char(kDataBytes))
        .append(payload())
        .append(char(kStatus));
    return body;
}

QByteArray plainRaw()
{
    return EncodeFrame(plainBody());
}

QByteArray protectedRaw()
{
    SeededRandom random(1);
    return BuildAnswerFrame(kNum, kIns, payload(), kStatus, true, kSession, benchKey(), random);
}

void setFrames(benchmark::State &state, qsizetype wireBytes)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * wireBytes);
    state.counters["wire_bytes"] = double(wireBytes);
}

// Encoding an answer body (checksum + stuffing).
void BM_EncodePlain(benchmark::State &state)
{
    const QByteArray body = plainBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFrame(body));
    setFrames(state, plainRaw().size());
}
BENCHMARK(BM_EncodePlain);

// The reader side: protecting the 32 bytes (nonce, keystream, check bytes) and encoding.
void BM_EncodeProtected(benchmark::State &state)
{
    const QByteArray data = payload();
    const CipherKey key = benchKey();
    SeededRandom random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildAnswerFrame(kNum, kIns, data, kStatus, true, kSession, key, random));
    setFrames(state, protectedRaw().size());
}
BENCHMARK(BM_EncodeProtected);

// The tool side of a command with 32 data bytes: ProtectCommand then EncodeFrame.
void BM_ProtectCommand(benchmark::State &state)
{
    const QByteArray data = payload();
    const CipherKey key = benchKey();
    SeededRandom random(9);
    quint16 session = kSession;
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray frame =
            BuildCommandFrame(kNum, 0xA9, 3, 0, kDataBytes, data, true, session, key, random);
        size = frame.size();
        benchmark::DoNotOptimize(frame);
    }
    setFrames(state, size);
}
BENCHMARK(BM_ProtectCommand);

// The receive path on a plain answer: recognise (unstuff, length, re-encode check).
void BM_RecognisePlain(benchmark::State &state)
{
    const QByteArray raw = plainRaw();
    for (auto _ : state) {
        AnswerScan scan = ScanAnswer(raw);
        if (scan.state != AnswerScan::State::Valid)
            state.SkipWithError("plain answer not recognised");
        benchmark::DoNotOptimize(scan);
    }
    setFrames(state, raw.size());
}
BENCHMARK(BM_RecognisePlain);

// The receive path on a protected answer: recognise, then check and decipher.
void BM_RecogniseUnprotect(benchmark::State &state)
{
    const QByteArray raw = protectedRaw();
    const CipherKey key = benchKey();
    for (auto _ : state) {
        AnswerScan scan = ScanAnswer(raw);
        if (scan.state != AnswerScan::State::Valid || !UnprotectAnswer(scan.frame, kSession, key))
            state.SkipWithError("protected answer not recognised");
        benchmark::DoNotOptimize(scan);
    }
    setFrames(state, raw.size());
}
BENCHMARK(BM_RecogniseUnprotect);

// Keeps the CPU time per frame of every benchmark of the run for the ratios printed at the end.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that redirected output stays plain text.
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nsPerFrame[run.benchmark_name()] =
                    run.GetAdjustedCPUTime(); // CPU time: steady on a busy machine
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerFrame;
};

void printRatio(const CollectingReporter &reporter, const char *what, const char *plain, const char *prot)
{
    const auto p = reporter.nsPerFrame.find(plain);
    const auto q = reporter.nsPerFrame.find(prot);
    if (p == reporter.nsPerFrame.end() || q == reporter.nsPerFrame.end() || p->second <= 0)
        return;
    std::printf("%-34s plain %9.0f frames/s, protected %9.0f frames/s, protected/plain time ratio %.2f\n",
                what, 1e9 / p->second, 1e9 / q->second, q->second / p->second);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nAnswer with %d data bytes:\n", kDataBytes);
    printRatio(reporter, "encode", "BM_EncodePlain", "BM_EncodeProtected");
    printRatio(reporter, "recognise (+ unprotect)", "BM_RecognisePlain", "BM_RecogniseUnprotect");
    std::printf("%-34s plain %lld bytes, protected %lld bytes, protected/plain ratio %.2f\n",
                "frame on the wire", static_cast<long long>(plainRaw().size()),
                static_cast<long long>(protectedRaw().size()),
                double(protectedRaw().size()) / double(plainRaw().size()));
    return 0;
}
