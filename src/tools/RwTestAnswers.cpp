// The answers of the card read/write test: memory reads (11) while the test expects them,
// and memory writes (A1).
#include "protocol/Conversions.h"
#include "tools/ToolsPanel.h"

namespace tools {

namespace {

const ui::Color kTestGreen = ui::Color::fromRgb(0x008000);
const ui::Color kTestRed = ui::Color::fromRgb(0xFF0000);
const ui::Color kTestBlue = ui::Color::fromRgb(0x0000FF);

} // namespace

// Treats a memory-read answer as the test's own read only while answers are still expected
// (counter ≥ 1). It compares the first eight data bytes, as colon-hex text, with the pattern that
// was last written.
engine::Step ToolsPanel::TestReadAnswer(const AnswerFrame &f, bool ok)
{
    RwTestState &test = rwTest;
    if (test.counter < 1) {
        // Not a test read: the test stops and the field read takes the answer.
        ScheduleRwTestPhase(0);
        // Pass lets the answer reach the later handlers. Stop, returned below, keeps any field
        // read of the cards from taking it.
        return engine::Step::Pass;
    }
    --test.counter;
    if (ok && f.size() > 13) {
        if (BytesToColonHex(f.dataRange(0, 8)) == test.pattern) {
            LogDebug(QStringLiteral("Test carte, comparaison ok"));
            ++test.readOk;
            RwTestReport(kTestGreen);
        } else {
            LogDebug(QStringLiteral("Test carte, erreur comparaison"));
            ++test.readErrors;
            RwTestReport(kTestRed);
        }
    } else {
        LogDebug(QStringLiteral("Test carte, erreur lecture"));
        ++test.readErrors;
        RwTestReport(kTestRed);
    }
    // A read, whether it succeeded or failed, always leads to a new write.
    ScheduleRwTestPhase(1);
    return engine::Step::Stop;
}

// Counts a write answer and then moves on: to the read when the write succeeded, otherwise to a
// new write, or to a stop when stopOnFailure is set.
engine::Step ToolsPanel::TestWriteAnswer(const AnswerFrame &, bool ok)
{
    RwTestState &test = rwTest;
    if (test.counter < 1) {
        ScheduleRwTestPhase(0);
        return engine::Step::Next;
    }
    --test.counter;
    if (ok) {
        LogDebug(QStringLiteral("Test carte, écriture ok"));
        ++test.writeOk;
        RwTestReport(kTestBlue);
        ScheduleRwTestPhase(2);
        return engine::Step::Next;
    }
    LogDebug(QStringLiteral("Test carte, erreur écriture, attente 1s...."));
    ++test.writeErrors;
    RwTestReport(kTestRed);
    // Waits one second after a failed write before the next phase is scheduled.
    Delay(1000);
    ScheduleRwTestPhase(test.stopOnFailure ? 0 : 1);
    return engine::Step::Next;
}

} // namespace tools
