// The phases of the card read/write test: a random write, its read back and comparison.
// Each judges the answer to its own command; a reader that stays silent ends the test at
// once. While the test runs, the answers the dispatcher sees of its memory reads are not
// taken for field reads of the cards.
#include <QRandomGenerator>

#include "protocol/Conversions.h"
#include "tools/ToolsPanel.h"

namespace tools {

namespace {

const ui::Color kTestGreen = ui::Color::fromRgb(0x008000);
const ui::Color kTestRed = ui::Color::fromRgb(0xFF0000);
const ui::Color kTestBlue = ui::Color::fromRgb(0x0000FF);

// The first failure of the test gives its reason.
void NoteFailure(RwTestResult &result, const QString &reason)
{
    if (result.reason.isEmpty())
        result.reason = reason;
}

} // namespace

void ToolsPanel::RwTestReport(const ui::Color &color)
{
    rwTest.lastReport = color;
    const QString mark = color == kTestGreen  ? QStringLiteral("G")
                         : color == kTestBlue ? QStringLiteral("W")
                                              : QStringLiteral("R");
    const int row = rwTest.address >> 4;
    for (int column = rwTest.address & 0x0F; column < 16 && column < (rwTest.address & 0x0F) + 8; ++column)
        rwGrid.setCell(row, column, mark);
    ShowRwCounters();
}

void ToolsPanel::RndWrite()
{
    RwTestState &t = rwTest;
    if ((t.counter + 1) % 50 == 0) {
        Delay(250);
        ShowRwCounters();
    }
    const int span = std::max(0, (t.options.maximum - t.options.minimum) / 8);
    t.address = t.options.minimum + 8 * (span > 0 ? int(QRandomGenerator::global()->bounded(span)) : 0);
    const QByteArray data = RandomBytes(8);
    t.pattern = BytesToColonHex(data);
    LogDebug(QStringLiteral("---- Test carte #%1, écriture \"%2\" à l'adresse $%3...")
                 .arg(t.options.pairs - t.counter / 2 + 1)
                 .arg(t.pattern, HexByte(t.address)));
    const engine::Answer answer = SendToReader(0xA1, 0x00, quint8(t.address), data);
    ShowRwGrid();
    --t.counter;
    if (answer.ok) {
        LogDebug(QStringLiteral("Test carte, écriture ok"));
        ++t.result.writeOk;
        RwTestReport(kTestBlue);
        ScheduleRwTestPhase(2);
        return;
    }
    ++t.result.writeErrors;
    NoteFailure(t.result, AnswerFailure(answer, QStringLiteral("l'écriture en $") + HexByte(t.address)));
    RwTestReport(kTestRed);
    if (Unanswered(answer)) {
        // A silent reader: nothing more to wait for.
        LogDebug(QStringLiteral("Test carte, pas de réponse à l'écriture"));
        ScheduleRwTestPhase(0);
        return;
    }
    LogDebug(QStringLiteral("Test carte, erreur écriture, attente 1s...."));
    Delay(1000);
    ScheduleRwTestPhase(t.options.stopOnFailure ? 0 : 1);
}

void ToolsPanel::RndRead()
{
    RwTestState &t = rwTest;
    LogDebug(QStringLiteral("Test carte, lecture à l'adresse $%1...").arg(HexByte(t.address)));
    const engine::Answer answer = SendToReader(0x11, 0x00, quint8(t.address), {}, 8);
    ShowRwGrid();
    --t.counter;
    const QString where = QStringLiteral("$") + HexByte(t.address);
    if (answer.ok && answer.data.size() >= 8) {
        if (BytesToColonHex(answer.data.left(8)) == t.pattern) {
            LogDebug(QStringLiteral("Test carte, comparaison ok"));
            ++t.result.readOk;
            RwTestReport(kTestGreen);
        } else {
            LogDebug(QStringLiteral("Test carte, erreur comparaison"));
            ++t.result.readErrors;
            NoteFailure(t.result,
                        QStringLiteral("les octets relus en %1 ne sont pas ceux écrits").arg(where));
            RwTestReport(kTestRed);
        }
        ScheduleRwTestPhase(1);
        return;
    }
    LogDebug(QStringLiteral("Test carte, erreur lecture"));
    ++t.result.readErrors;
    NoteFailure(t.result, answer.ok ? QStringLiteral("lecture en %1 incomplète").arg(where)
                                    : AnswerFailure(answer, QStringLiteral("la lecture en ") + where));
    RwTestReport(kTestRed);
    // A read error never stops the test, a silent reader does.
    ScheduleRwTestPhase(Unanswered(answer) ? 0 : 1);
}

engine::Step ToolsPanel::TestReadAnswer(const AnswerFrame &, bool)
{
    if (rwTest.counter < 1) {
        // Not a test read: a test left over stops, and the field read takes the answer.
        ScheduleRwTestPhase(0);
        return engine::Step::Pass;
    }
    // The test judges the answer to its own read; no field read of the cards takes it.
    return engine::Step::Stop;
}

engine::Step ToolsPanel::TestWriteAnswer(const AnswerFrame &, bool)
{
    if (rwTest.counter < 1)
        ScheduleRwTestPhase(0);
    return engine::Step::Next;
}

} // namespace tools
