// The card read/write test: eight random bytes written at a random card address, read back
// and compared, eNBRW times; the phases alternate through TimerRW so that each command and
// its answer complete before the next one goes.
#include <QRandomGenerator>
#include <QScopeGuard>

#include "protocol/Conversions.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

// An address typed as "$30" (hex) or "48"; `fallback` when unreadable.
int AddressOf(const QString &text, int fallback)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.startsWith(QLatin1Char('$')) ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok && value >= 0 && value <= 0xFF ? value : fallback;
}

} // namespace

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
    cWOk.setCaption(QString::number(rwTest.writeOk));
    cWErr.setCaption(QString::number(rwTest.writeErrors));
    cROk.setCaption(QString::number(rwTest.readOk));
    cRErr.setCaption(QString::number(rwTest.readErrors));
}

void ToolsPanel::bTestRWClick()
{
    ShowRwGrid();
    if (rwTestRunning()) {
        StopRwTest();
        return;
    }
    port().setAnswerTimeout(1500);
    const bool present = SendToReader(0x64, 0, 0).ok;
    port().setAnswerTimeout(1000);
    if (!present) {
        dialogs().warning(QStringLiteral("Aucune carte présente"));
        return;
    }
    modules().setVersionAuto(false);
    if (eNBRW.value() > 20 &&
        dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("Lancer %1 tests ?").arg(eNBRW.value()),
                           ui::DialogButton::Ok | ui::DialogButton::Cancel}) != ui::DialogButton::Ok) {
        modules().setVersionAuto(true);
        return;
    }
    emit events().readWriteTestRunning(true);
    bTestRW.setTag(1);
    rwGrid.clearCells();
    rwTest.writeOk = rwTest.writeErrors = rwTest.readOk = rwTest.readErrors = 0;
    ShowRwCounters();
    rwTest.counter = 2 * eNBRW.value();
    ShowRwGrid();
    ScheduleRwTestPhase(1);
}

void ToolsPanel::StopRwTest()
{
    // Only a running test stops: a card read or write made outside a test leaves the strike
    // choice and "Version auto" as the technician set them.
    if (!rwTestRunning())
        return;
    rwTest.counter = -1;
    bTestRW.setTag(0);
    rwTest.pattern.clear();
    ShowRwGrid();
    ShowRwCounters();
    LogDebug(QStringLiteral("Test carte terminé : écritures %1 ok, %2 erreurs ; lectures %3 ok, %4 erreurs")
                 .arg(rwTest.writeOk)
                 .arg(rwTest.writeErrors)
                 .arg(rwTest.readOk)
                 .arg(rwTest.readErrors));
    Delay(250);
    emit events().readWriteTestRunning(false);
    modules().setVersionAuto(true);
    emit rwTestEnded();
}

void ToolsPanel::N10readwrite1Click()
{
    eNBRW.setValue(10);
    Delay(100);
    if (rwTestRunning())
        dialogs().error(QStringLiteral("non disponible"));
    else
        bTestRW.click();
}

void ToolsPanel::N50readwrite1Click()
{
    eNBRW.setValue(50);
    emit testsPageRequested();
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
    TimerRW.setEnabled(true);
}

void ToolsPanel::TimerRWTimer()
{
    TimerRW.setEnabled(false);
    // Answers to card reads and writes made outside a test schedule phases too.
    if (!rwTestRunning())
        return;
    const int phase = rwTest.scheduledPhase;
    if (rwTest.counter > 0 && phase == 1)
        RndWrite();
    else if (rwTest.counter > 0 && phase == 2)
        RndRead();
    else
        StopRwTest();
}

void ToolsPanel::RwTestReport(const ui::Color &color)
{
    rwTest.lastReport = color;
    const QString mark = color == ui::Color::fromRgb(0x008000)   ? QStringLiteral("G")
                         : color == ui::Color::fromRgb(0x0000FF) ? QStringLiteral("W")
                                                                 : QStringLiteral("R");
    const int row = rwTest.address >> 4;
    for (int column = rwTest.address & 0x0F; column < 16 && column < (rwTest.address & 0x0F) + 8; ++column)
        rwGrid.setCell(row, column, mark);
    ShowRwCounters();
}

void ToolsPanel::RndWrite()
{
    if ((rwTest.counter + 1) % 50 == 0) {
        Delay(250);
        ShowRwCounters();
    }
    const int minimum = AddressOf(edtRWMin.text(), 0x30);
    const int maximum = AddressOf(edtRWMax.text(), 0x3F);
    edtRWMin.setText(QStringLiteral("$") + HexByte(minimum));
    edtRWMax.setText(QStringLiteral("$") + HexByte(maximum));
    const int span = std::max(0, (maximum - minimum) / 8);
    rwTest.address = minimum + 8 * (span > 0 ? int(QRandomGenerator::global()->bounded(span)) : 0);
    const QByteArray data = RandomBytes(8);
    rwTest.pattern = BytesToColonHex(data);
    LogDebug(QStringLiteral("---- Test carte #%1, écriture \"%2\" à l'adresse $%3...")
                 .arg(eNBRW.value() - rwTest.counter / 2 + 1)
                 .arg(rwTest.pattern, HexByte(rwTest.address)));
    SendToReader(0xA1, 0x00, quint8(rwTest.address), data);
    ShowRwGrid();
}

void ToolsPanel::RndRead()
{
    LogDebug(QStringLiteral("Test carte, lecture à l'adresse $%1...").arg(HexByte(rwTest.address)));
    SendToReader(0x11, 0x00, quint8(rwTest.address), {}, 8);
    ShowRwGrid();
}

} // namespace tools
