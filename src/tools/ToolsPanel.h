#pragma once
// Diagnostics and maintenance tools: the card read/write test and its counters, and the
// "Passage" tab of the offline passage log.
#include <QByteArray>

#include "engine/Subsystem.h"
#include "ui/Controls.h"

namespace tools {

// The card read/write test: how many answers it still expects, its counters and what the
// dispatcher asked of it last.
struct RwTestState {
    int counter = 0;
    int readOk = 0;          // cROk
    int readErrors = 0;      // cRErr
    int writeOk = 0;         // cWOk
    int writeErrors = 0;     // cWErr
    int scheduledPhase = -1; // 0 stop, 1 write, 2 read; -1 nothing scheduled
    ui::Color lastReport;
    // "Arret si erreur": a failed write stops the test.
    bool stopOnFailure = false;
    // The pattern written, as colon-hex text, that the next read must give back.
    QString pattern;
};

class ToolsPanel : public engine::Subsystem {
    Q_OBJECT
public:
    explicit ToolsPanel(engine::Services &services, QObject *parent = nullptr);

    // "Passage" tab of the lower page control: its log.
    ui::TabSheet tsPassage{this, "tsPassage", "Passage"};
    ui::Memo mmoDegrade{this, "mmoDegrade"};

    RwTestState rwTest;

    // The read/write test's phase timer and its report in the grid.
    void ScheduleRwTestPhase(int phase);
    void RwTestReport(const ui::Color &color);

private:
    // Memory read and write answers of the read/write test (RwTestAnswers.cpp).
    engine::Step TestReadAnswer(const AnswerFrame &f, bool ok);
    engine::Step TestWriteAnswer(const AnswerFrame &f, bool ok);
};

} // namespace tools
