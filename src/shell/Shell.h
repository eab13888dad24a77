#pragma once
// The application shell: the two logs with their context menu, copies and files, the page
// controls and the "Options - Log" tab, the start mode and display mode, the maker's other
// programs, and the idle processing. It keeps the engine's logs, mode and progress bars.
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

#include "engine/Logs.h"
#include "engine/Services.h"
#include "engine/Shell.h"
#include "shell/LogFile.h"
#include "ui/Controls.h"

namespace shell {

// The operating-system services the shell uses, replaceable by tests.
struct ShellServices {
    std::function<bool(const QString &semaphore)> semaphoreExists;
    std::function<bool(const QString &windowTitle, const QString &semaphore)> closeOtherProgram;
    // The workstation's IPv4 address, empty when it cannot be found.
    std::function<QString()> localAddress;

    static ShellServices system();
};

struct State {
    // The deferred initialisation has run.
    bool initDone = false;
    // "log" + hhnnss + ".txt", renewed after each trim of the logs.
    QString debugLogFileName;
    // Where the debug log is saved, ending with '/'.
    QString logFolder;
    // The four lists read from the settings file, in the order of kSettingsSections
    // (CommandLine.h).
    std::array<QStringList, 4> settingsLists;
    // The window is closing.
    bool closing = false;
};

class Shell : public QObject, public engine::Logs, public engine::OtherPrograms {
    Q_OBJECT
public:
    // The composition root hands the shell's logs, mode, other programs and progress bars
    // to the subsystems as engine services.
    Shell(engine::Events &events, ui::Dialogs &dialogs, QObject *parent = nullptr);

    // --- Logs
    ui::Memo MainMemo{this, "MainMemo"};
    ui::Memo MemoDebug{this, "MemoDebug"};
    // Context menu of both memos: "Clear memo main", "Clear memo debug", "Clear all memos",
    // "Save memo main", "Save memo debug", "Save all memos".
    ui::PopupMenu pmMemos{this, "pmMemos"};

    // --- Page controls: the main one (tabs shown in advanced mode only) and the lower one,
    // whose first page holds the debug log.
    ui::PageControl mainPages{this, "JvPageControl1"};
    ui::PageControl lowerPages{this, "JvPageControl2"};
    ui::TabSheet tsDebug{this, "tsDebug", "Debug"};

    // --- "Options - Log" tab
    ui::TabSheet tsOptionsLog{this, "tsOptionsLog", "Options - Log"};
    ui::CheckBox cbSave{this, "cbSave", "Sauver log"};
    ui::CheckBox cbSRV{this, "cbSRV", "Kill SRV", true};

    // --- Display mode, progress bars at the bottom of the window
    ui::Label lblAdvanced{this, "lblAdvanced", "Mode avancé"};
    ui::ProgressBar readProgress{this, "JvSpecialProgress1"};
    ui::ProgressBar writeProgress{this, "JvSpecialProgress2"};

    // --- Start-up and the maker's other programs
    ui::Timer formTimer{this, "Timer1", 333, true};
    ui::Timer TimerSRV{this, "TimerSRV", 1000, true};
    ui::Led otherProgramsLed{this, "JvLED6", ui::colors::Red};

    State state;
    engine::Mode mode;
    ShellServices services = ShellServices::system();

    // --- Logs (Logs.cpp)
    void LogMain(const QString &text) override;
    void LogDebug(const QString &text, bool raw = false) override;
    // A memo that receives copies of the log lines while `page` of the lower page control
    // is shown (the Bluetooth log, the passage log).
    void addExtraMemo(ui::TabSheet &page, ui::Memo &memo);
    ui::Memo *ExtraMemo();
    // The server's log: timestamped copies of the debug lines while `active()` says the
    // server has clients.
    void setServerLog(ui::Memo &memo, std::function<bool()> active);
    void TrimMemo(ui::Memo &memo, int limit, const QString &path);
    QString DebugLogPath() const { return state.logFolder + state.debugLogFileName; }
    void RenewDebugLogFileName();
    // "log" + hhnnss + ".txt" ("-2", "-3" ... before ".txt" for more names in the same second).
    QString NextDebugLogFileName();
    // "hh:mm:ss`zzz" of the shell clock.
    static QString Timestamp();

    // Memo context menu (LogMenu.cpp)
    void Clearmemomain1Click();
    void Clearmemodebug1Click();
    void Clearallmemos1Click();
    void Savememomain1Click();
    void Savememodebug1Click();
    void Saveallmemos1Click();

    // Idle processing: dispatch queued frames and trim the logs once the application has
    // nothing else to do (never in the middle of a wait).
    void ScheduleIdle();
    void ApplicationIdle();

    // Start mode from the command line, or the settings file (Startup.cpp).
    void ApplyCommandLine(const QStringList &arguments);
    // Display mode (DisplayMode.cpp)
    void lblAdvancedClick();
    // Every tab of the main page control shows in advanced mode only.
    void ShowPages();

    // The maker's other programs (OtherPrograms.cpp)
    void TimerSRVTimer();
    void KillOtherServers() override;
    bool OtherProgramsRunning() const override { return otherProgramsLed.active(); }
    // The start-up check: a warning in the main log when one of them runs.
    void WarnAboutOtherPrograms();

signals:
    // The window is idle: the answers that came while nothing waited are dispatched first.
    void idle();

private:
    void CreateShellForm();
    void RunDeferredIdle();
    void PostIdle();
    void MemoDebugChanged(bool lineAppended, const QString &line);
    void SaveDebugLogNow();
    bool SaveMemoAs(ui::Memo &memo, const QString &title, const QString &namePrefix);

    engine::Events &events_;
    ui::Dialogs &dialogs_;
    QList<std::pair<ui::TabSheet *, ui::Memo *>> extraMemos_;
    ui::Memo *serverLog_ = nullptr;
    std::function<bool()> serverActive_;
    LogFileMirror debugLogFile_;
    QString logFileStem_;
    int logFileNumber_ = 0;
    bool debugLogFileHeld_ = false;
    bool idleScheduled_ = false;
    bool idleDeferred_ = false;
    bool idleWhenLoopSleeps_ = false;
};

} // namespace shell
