// The shell's controls as designed, their events, and the shell's place in the engine
// services.
#include "shell/Shell.h"

#include <QAbstractEventDispatcher>

#include "platform/Delay.h"
#include "platform/LocalAddress.h"
#include "platform/OtherPrograms.h"

namespace shell {

// Bundles the platform functions in the order of ShellServices' members. Tests may replace any of
// them, and the shown callers test each function for emptiness before calling it.
ShellServices ShellServices::system()
{
    return {SemaphoreExists, CloseOtherProgram, LocalIPv4Address};
}

// The form is built in the constructor, so the memos, menu, timers and LED already exist when
// TfPrincipale adds the shell's pages and connects to its signals.
Shell::Shell(engine::Events &events, ui::Dialogs &dialogs, QObject *parent)
    : QObject(parent),
      events_(events),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("shell"));
    CreateShellForm();
}

void Shell::CreateShellForm()
{
    MainMemo.setReadOnly(true);
    MemoDebug.setReadOnly(true);
    MemoDebug.setWordWrap(false);

    // These item names are also the keys that pmMemos.item() looks up in the table below, so the
    // two must stay identical.
    pmMemos.addItem(QStringLiteral("Clearmemomain1"), QStringLiteral("Clear memo main"));
    pmMemos.addItem(QStringLiteral("Clearmemodebug1"), QStringLiteral("Clear memo debug"));
    pmMemos.addItem(QStringLiteral("Clearallmemos1"), QStringLiteral("Clear all memos"));
    pmMemos.addSeparator();
    pmMemos.addItem(QStringLiteral("Savememomain1"), QStringLiteral("Save memo main"));
    pmMemos.addItem(QStringLiteral("Savememodebug1"), QStringLiteral("Save memo debug"));
    pmMemos.addItem(QStringLiteral("Saveallmemos1"), QStringLiteral("Save all memos"));
    // Pairing each item name with its handler lets one loop make all six connections.
    const std::pair<const char *, void (Shell::*)()> menu[] = {
        {"Clearmemomain1", &Shell::Clearmemomain1Click}, {"Clearmemodebug1", &Shell::Clearmemodebug1Click},
        {"Clearallmemos1", &Shell::Clearallmemos1Click}, {"Savememomain1", &Shell::Savememomain1Click},
        {"Savememodebug1", &Shell::Savememodebug1Click}, {"Saveallmemos1", &Shell::Saveallmemos1Click},
    };
    for (const auto &[name, handler] : menu)
        connect(pmMemos.item(QString::fromLatin1(name)), &ui::Control::clicked, this, handler);

    cbSave.setHint(QStringLiteral("Enregistre le log dans le dossier du programme"));
    cbSave.setShowHint(true);
    // Checking "Sauver log" saves the debug log at once. Unchecking stops the file mirror, so
    // later lines are no longer written to the file.
    connect(&cbSave, &ui::CheckBox::checkedChanged, this, [this](bool checked) {
        if (checked)
            SaveDebugLogNow();
        else
            debugLogFile_.stop();
    });

    connect(&lblAdvanced, &ui::Control::clicked, this, &Shell::lblAdvancedClick);

    otherProgramsLed.setHint(QStringLiteral("Logiciels Orvel en fonction"));
    otherProgramsLed.setShowHint(true);
    // The LED stays hidden and inactive until a TimerSRV tick finds one of the semaphores.
    // OtherProgramsRunning reads its active flag.
    otherProgramsLed.setBlinkInterval(750);
    otherProgramsLed.setActive(false);
    otherProgramsLed.setVisible(false);
    connect(&TimerSRV, &ui::Timer::timer, this, &Shell::TimerSRVTimer);

    // Logs: the debug log follows "Sauver log"; both are trimmed when idle.
    connect(&MemoDebug, &ui::Memo::lineAppended, this,
            [this](const QString &line) { MemoDebugChanged(true, line); });
    // Clear, reset and trim all report to MemoDebugChanged with false and no line, unlike an
    // append.
    for (auto signal : {&ui::Memo::cleared, &ui::Memo::reset})
        connect(&MemoDebug, signal, this, [this] { MemoDebugChanged(false, {}); });
    connect(&MemoDebug, &ui::Memo::trimmed, this, [this] { MemoDebugChanged(false, {}); });
    // Past 2500 debug lines or 500 main lines, every append asks for an idle pass, in which the
    // logs are trimmed. ScheduleIdle may therefore be called many times before that pass runs.
    connect(&MemoDebug, &ui::Memo::lineAppended, this, [this] {
        if (MemoDebug.lineCount() > 2500)
            ScheduleIdle();
    });
    connect(&MainMemo, &ui::Memo::lineAppended, this, [this] {
        if (MainMemo.lineCount() > 500)
            ScheduleIdle();
    });
    // The application becomes idle when its event loop is about to sleep outside any wait;
    // without an event dispatcher yet, when the last wait ends.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // Records that idle passes follow the event loop going to sleep, rather than the end of
        // the last nested wait.
        idleWhenLoopSleeps_ = true;
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Shell::RunDeferredIdle);
    } else {
        connect(&NestedWaits::instance(), &NestedWaits::allEnded, this, &Shell::RunDeferredIdle);
    }
}

} // namespace shell
