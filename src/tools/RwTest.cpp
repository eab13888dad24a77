// The card read/write test, its start and its handlers: eight random bytes written at a
// random card address, read back and compared, eNBRW times. In the window the phases
// alternate through TimerRW, so that the window stays live between commands; readerctl runs
// them one after the other (RunRwTest). Either way each phase judges the answer to its own
// command (RwTestSteps.cpp).
#include <QScopeGuard>

#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr int kCardCheckTimeoutMs = 1500;
constexpr int kTimeoutMs = 1000;

} // namespace

std::optional<int> ToolsPanel::CardAddress(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.startsWith(QLatin1Char('$')) ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (!ok || value < 0 || value > 0xFF)
        return std::nullopt;
    return value;
}

void ToolsPanel::AddMenuItems(ui::PopupMenu &readerActions)
{
    connect(&readerActions.addItem(QStringLiteral("N10readwrite1"), QStringLiteral("10 read/write")),
            &ui::Control::clicked, this, &ToolsPanel::N10readwrite1Click);
    connect(&readerActions.addItem(QStringLiteral("N50readwrite1"), QStringLiteral("50 read/write")),
            &ui::Control::clicked, this, &ToolsPanel::N50readwrite1Click);
}

void ToolsPanel::ShowRwGrid()
{
    rwGrid.setVisible(rwTest.counter >= 0 && cbrwGrid.checked());
}

void ToolsPanel::ShowRwCounters()
{
    const RwTestResult &r = rwTest.result;
    cWOk.setCaption(QString::number(r.writeOk));
    cWErr.setCaption(QString::number(r.writeErrors));
    cROk.setCaption(QString::number(r.readOk));
    cRErr.setCaption(QString::number(r.readErrors));
}

engine::Verdict ToolsPanel::StartRwTest(const RwTestOptions &options)
{
    port().setAnswerTimeout(kCardCheckTimeoutMs);
    const engine::Answer card = SendToReader(0x64, 0, 0);
    port().setAnswerTimeout(kTimeoutMs);
    if (!card.ok && card.status != kStatusNoCard)
        return engine::Verdict::Failure(AnswerFailure(card, QStringLiteral("la recherche de carte")));
    if (!card.ok)
        return engine::Verdict::Failure(QStringLiteral("aucune carte présente"));
    if (!jobs().take(kRwTestJob))
        return engine::Verdict::Failure(jobs().holder() + QStringLiteral(" en cours"));
    modules().setVersionAuto(false);
    emit events().readWriteTestRunning(true);
    bTestRW.setTag(1);
    rwGrid.clearCells();
    rwTest = RwTestState{};
    rwTest.options = options;
    rwTest.options.pairs = std::max(1, options.pairs);
    rwTest.counter = 2 * rwTest.options.pairs;
    ShowRwCounters();
    ShowRwGrid();
    return engine::Verdict::Success();
}

RwTestResult ToolsPanel::RunRwTest(const RwTestOptions &options)
{
    if (rwTestRunning()) {
        RwTestResult busy;
        busy.fail(QStringLiteral("un test lecture/écriture est déjà en cours"));
        return busy;
    }
    rwTimerDriven_ = false;
    const engine::Verdict started = StartRwTest(options);
    if (!started) {
        RwTestResult failed;
        failed.fail(started.reason);
        return failed;
    }
    rwTest.scheduledPhase = 1;
    while (RunRwTestPhase()) {
    }
    return rwTest.result;
}

void ToolsPanel::bTestRWClick()
{
    ShowRwGrid();
    if (rwTestRunning()) {
        // The test ends after the command under way.
        rwTest.stopRequested = true;
        return;
    }
    if (JobRefused(kRwTestJob))
        return;
    const int minimum = CardAddress(edtRWMin.text()).value_or(0x30);
    const int maximum = CardAddress(edtRWMax.text()).value_or(0x3F);
    edtRWMin.setText(QStringLiteral("$") + HexByte(minimum));
    edtRWMax.setText(QStringLiteral("$") + HexByte(maximum));
    // A long test gets a debug log file of its own.
    if (eNBRW.value() > 20)
        runOptions_.NewDebugLogFile();
    if (eNBRW.value() > 20 &&
        dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("Lancer %1 tests ?").arg(eNBRW.value()),
                           ui::DialogButton::Ok | ui::DialogButton::Cancel}) != ui::DialogButton::Ok)
        return;
    rwTimerDriven_ = true;
    const engine::Verdict started = StartRwTest({eNBRW.value(), minimum, maximum, cbStopFail.checked()});
    if (!started) {
        dialogs().warning(QStringLiteral("Aucune carte présente"));
        return;
    }
    ScheduleRwTestPhase(1);
}

void ToolsPanel::N10readwrite1Click()
{
    if (selection().ReaderListEmpty())
        return;
    eNBRW.setValue(10);
    Delay(100);
    if (rwTestRunning())
        dialogs().error(QStringLiteral("non disponible"));
    else
        bTestRW.click();
}

void ToolsPanel::N50readwrite1Click()
{
    if (selection().ReaderListEmpty())
        return;
    eNBRW.setValue(50);
    pages_.ShowPage(tsTests);
    Delay(100);
    if (rwTestRunning())
        dialogs().error(QStringLiteral("non disponible"));
    else
        bTestRW.click();
}

void ToolsPanel::ScheduleRwTestPhase(int phase)
{
    rwTest.scheduledPhase = phase;
    TimerRW.setEnabled(false);
    // readerctl runs the phases itself: no tick may start one inside another's wait.
    if (rwTimerDriven_)
        TimerRW.setEnabled(true);
}

void ToolsPanel::TimerRWTimer()
{
    TimerRW.setEnabled(false);
    // Answers to card reads and writes made outside a test schedule phases too.
    if (rwTestRunning())
        RunRwTestPhase();
}

bool ToolsPanel::RunRwTestPhase()
{
    if (!rwTestRunning())
        return false;
    const int phase = rwTest.scheduledPhase;
    rwTest.scheduledPhase = -1;
    if (rwTest.counter > 0 && !rwTest.stopRequested && phase == 1)
        RndWrite();
    else if (rwTest.counter > 0 && !rwTest.stopRequested && phase == 2)
        RndRead();
    else
        StopRwTest();
    return rwTestRunning();
}

void ToolsPanel::StopRwTest()
{
    // Only a running test stops: a card read or write made outside a test leaves the strike
    // choice and "Version auto" as the technician set them.
    if (!rwTestRunning())
        return;
    RwTestState &t = rwTest;
    RwTestResult &r = t.result;
    const int pairs = t.options.pairs;
    if (r.writeOk == pairs && r.readOk == pairs && r.writeErrors + r.readErrors == 0)
        r.succeed();
    else if (r.reason.isEmpty())
        r.fail(t.stopRequested
                   ? QStringLiteral("test arrêté avant la fin (%1 paires sur %2)").arg(r.readOk).arg(pairs)
                   : QStringLiteral("test incomplet"));
    r.stopRequested = t.stopRequested;
    t.counter = -1;
    jobs().release(kRwTestJob);
    bTestRW.setTag(0);
    t.pattern.clear();
    ShowRwGrid();
    ShowRwCounters();
    LogDebug(QStringLiteral("Test carte terminé : écritures %1 ok, %2 erreurs ; lectures %3 ok, %4 erreurs")
                 .arg(r.writeOk)
                 .arg(r.writeErrors)
                 .arg(r.readOk)
                 .arg(r.readErrors));
    Delay(250);
    emit events().readWriteTestRunning(false);
    modules().setVersionAuto(true);
    emit rwTestEnded();
}

} // namespace tools
