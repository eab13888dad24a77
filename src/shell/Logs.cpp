// The two on-screen logs, their copies, trimming, the automatic saving of the debug log
// ("Sauver log") and the idle processing.
#include <QFileInfo>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/Delay.h"
#include "shell/TfPrincipale.h"

namespace {
constexpr int kDebugLogLimit = 2500;
constexpr int kMainLogLimit = 500;
constexpr int kBlePage = 5;
constexpr int kDegradedPage = 6;
} // namespace

QString TfPrincipale::Timestamp()
{
    return Clock::currentTime().toString(QStringLiteral("hh:mm:ss`zzz"));
}

ui::Memo *TfPrincipale::ExtraMemo()
{
    switch (JvPageControl2.activePageIndex()) {
    case kBlePage:
        return &mmoBle;
    case kDegradedPage:
        return &mmoDegrade;
    default:
        return nullptr;
    }
}

void TfPrincipale::LogMain(const QString &text)
{
    MainMemo.append(text);
    if (ui::Memo *extra = ExtraMemo())
        extra->append(text);
}

void TfPrincipale::LogDebug(const QString &text, bool raw)
{
    if (!shell.advanced) {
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
    if (shell.tcpServerActive && shell.tcpServerClients > 0)
        mLogTCP.append(Timestamp() + u' ' + text);
    if (ui::Memo *extra = ExtraMemo())
        extra->append(line);
}

void TfPrincipale::TrimMemo(ui::Memo &memo, int limit, const QString &path)
{
    if (memo.lineCount() <= limit)
        return;
    if (shell.advanced && !path.isEmpty())
        SaveLinesToFile(path, memo.lines()); // a failure is ignored
    // The saved file keeps the whole log: the trimmed log goes to the next file.
    debugLogFileHeld_ = true;
    memo.keepLast(limit);
    debugLogFileHeld_ = false;
    RenewDebugLogFileName();
}

QString TfPrincipale::NextDebugLogFileName()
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
    } while (!shell.logFolder.isEmpty() && QFileInfo::exists(shell.logFolder + name) && ++logFileNumber_);
    return name;
}

void TfPrincipale::RenewDebugLogFileName()
{
    shell.debugLogFileName = NextDebugLogFileName();
    debugLogFile_.stop();
    if (cbSave.checked())
        SaveDebugLogNow();
}

void TfPrincipale::MemoDebugChanged(bool lineAppended, const QString &line)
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

void TfPrincipale::SaveDebugLogNow()
{
    // A failure is ignored: the next change tries again.
    debugLogFile_.rewrite(DebugLogPath(), MemoDebug.lines());
}

void TfPrincipale::ScheduleIdle()
{
    if (idleScheduled_)
        return;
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

void TfPrincipale::ApplicationIdle()
{
    if (!send.firmwareTransfer && !recv.queue.isEmpty())
        DispatchAnswers();
    TrimMemo(MemoDebug, kDebugLogLimit, DebugLogPath());
    TrimMemo(MainMemo, kMainLogLimit, QString());
}
