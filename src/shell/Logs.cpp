// The two on-screen logs, their copies, trimming, the automatic saving of the debug log
// ("Sauver log") and the idle processing.
#include <QFileInfo>
#include <QTimer>

#include "engine/AnswerRouter.h"
#include "platform/Clock.h"
#include "platform/Delay.h"
#include "shell/LogFile.h"
#include "shell/Shell.h"

namespace shell {

namespace {
constexpr int kDebugLogLimit = 2500;
constexpr int kMainLogLimit = 500;
// The saved debug logs a long run (server mode with "Sauver log") may leave: the newest
// files up to 100 MiB, 500 files at most.
constexpr qint64 kLogFolderBytes = 100ll * 1024 * 1024;
constexpr int kLogFolderFiles = 500;
} // namespace

QString Shell::Timestamp()
{
    return Clock::currentTime().toString(QStringLiteral("hh:mm:ss`zzz"));
}

void Shell::addExtraMemo(ui::TabSheet &page, ui::Memo &memo)
{
    extraMemos_.append({&page, &memo});
}

ui::Memo *Shell::ExtraMemo()
{
    const ui::TabSheet *shown = lowerPages.activePage();
    for (const auto &[page, memo] : std::as_const(extraMemos_))
        if (page == shown)
            return memo;
    return nullptr;
}

void Shell::setServerLog(ui::Memo &memo, std::function<bool()> active)
{
    serverLog_ = &memo;
    serverActive_ = std::move(active);
}

void Shell::LogMain(const QString &text)
{
    MainMemo.append(text);
    if (ui::Memo *extra = ExtraMemo())
        extra->append(text);
}

void Shell::LogDebug(const QString &text, bool raw)
{
    if (!mode.advanced) {
        MemoDebug.append(text);
        return;
    }
    if (raw) {
        QString shown = text;
        shown.replace(u'\r', QStringLiteral("\\r"));
        MemoDebug.append(shown);
        return;
    }
    const QString line = Timestamp() + u' ' + text;
    MemoDebug.append(line);
    if (serverLog_ && serverActive_ && serverActive_())
        serverLog_->append(line);
    if (ui::Memo *extra = ExtraMemo())
        extra->append(line);
}

void Shell::TrimMemo(ui::Memo &memo, int limit, const QString &path)
{
    if (memo.lineCount() <= limit)
        return;
    if (mode.advanced && !path.isEmpty()) {
        SaveLinesToFile(path, memo.lines()); // a failure is ignored
        PruneLogFolder(state.logFolder, path, kLogFolderBytes, kLogFolderFiles);
    }
    // The saved file keeps the whole log: the trimmed log goes to the next file.
    debugLogFileHeld_ = true;
    memo.keepLast(limit);
    debugLogFileHeld_ = false;
    RenewDebugLogFileName();
}

QString Shell::NextDebugLogFileName()
{
    // Several names within the same second get a number, so that a new file never
    // replaces the one just finished.
    const QString stem = QStringLiteral("log") + Clock::currentTime().toString(QStringLiteral("hhmmss"));
    if (stem == logFileStem_) {
        ++logFileNumber_;
    } else {
        logFileStem_ = stem;
        logFileNumber_ = 1;
    }
    QString name;
    do {
        name = logFileNumber_ == 1 ? stem + QStringLiteral(".txt")
                                   : stem + QStringLiteral("-%1.txt").arg(logFileNumber_);
    } while (!state.logFolder.isEmpty() && QFileInfo::exists(state.logFolder + name) && ++logFileNumber_);
    return name;
}

void Shell::RenewDebugLogFileName()
{
    state.debugLogFileName = NextDebugLogFileName();
    debugLogFile_.stop();
    if (cbSave.checked())
        SaveDebugLogNow();
}

void Shell::MemoDebugChanged(bool lineAppended, const QString &line)
{
    if (!cbSave.checked() || debugLogFileHeld_) {
        debugLogFile_.stop();
        return;
    }
    if (lineAppended)
        debugLogFile_.lineAppended(DebugLogPath(), line, MemoDebug.lines());
    else
        SaveDebugLogNow();
}

void Shell::SaveDebugLogNow()
{
    // A failure is ignored: the next change tries again.
    debugLogFile_.rewrite(DebugLogPath(), MemoDebug.lines());
}

void Shell::ScheduleIdle()
{
    if (idleScheduled_)
        return;
    // Held until the application becomes idle (the event loop about to sleep outside any
    // wait): nothing is posted in the middle of a wait, nor between the commands of a job.
    if (idleWhenLoopSleeps_ || NestedWaits::depth() > 0) {
        idleDeferred_ = true;
        return;
    }
    PostIdle();
}

void Shell::RunDeferredIdle()
{
    if (idleDeferred_ && !idleScheduled_ && NestedWaits::depth() == 0) {
        idleDeferred_ = false;
        PostIdle();
    }
}

void Shell::PostIdle()
{
    idleScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        idleScheduled_ = false;
        // Not in the middle of a wait: the waiting command dispatches its own answer.
        if (NestedWaits::depth() > 0) {
            idleDeferred_ = true;
            return;
        }
        ApplicationIdle();
    });
}

void Shell::ApplicationIdle()
{
    // The answers queued while nothing waited for them.
    emit idle();
    TrimMemo(MemoDebug, kDebugLogLimit, DebugLogPath());
    TrimMemo(MainMemo, kMainLogLimit, QString());
    // The copies of the debug log (the server's log, the memos of the lower pages) keep no
    // more than the debug log itself: readers that keep sending must not fill the memory.
    if (serverLog_ && serverLog_->lineCount() > kDebugLogLimit)
        serverLog_->keepLast(kDebugLogLimit);
    for (const auto &[page, memo] : std::as_const(extraMemos_))
        if (memo->lineCount() > kDebugLogLimit)
            memo->keepLast(kDebugLogLimit);
}

} // namespace shell
