/*
 * Runs the readerctl binary as a child process with an environment built from the test's current
 * ToolSettings. Tests either call run(), or call start() then waitForError() or interrupt() and
 * finally finish(). err_ collects error output read while waiting, so finish() puts it before
 * whatever is still unread.
 */
#include "support/Readerctl.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/Settings.h"
#include "support/Wait.h"

namespace testsupport {

QProcessEnvironment ReaderctlEnvironment(const QString &logDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const CipherKey &key = ToolSettings::current().key;
    QString words;
    for (quint32 w : key.words)
        words += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    // The settings path points at a file that does not exist, so the values come from these
    // variables.
    env.insert(QStringLiteral("READERDESK_SETTINGS"), QStringLiteral("/nonexistent/readerdesk.ini"));
    env.insert(QStringLiteral("READERDESK_KEY"), words.toUpper());
    env.insert(QStringLiteral("READERDESK_SYNC"),
               QStringLiteral("%1").arg(key.syncSession, 4, 16, QLatin1Char('0')).toUpper());
    env.insert(QStringLiteral("READERDESK_ALLOW"), QStringLiteral("127.0.0.0/8"));
    env.insert(QStringLiteral("READERDESK_LOG_DIR"), logDir);
    return env;
}

void Readerctl::start(const QStringList &args)
{
    QProcessEnvironment env = ReaderctlEnvironment(logDir_);
    // Inserted after the test's variables, so a same-named entry overrides them.
    for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
        env.insert(it.key(), it.value());
    process_.setProcessEnvironment(env);
    if (childSetup)
        process_.setChildProcessModifier(childSetup);
    // Emptied per start so that waitForError() only sees this run's output.
    err_.clear();
    process_.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    EXPECT_TRUE(process_.waitForStarted());
}

CtlResult Readerctl::run(const QStringList &args, const QByteArray &input, int timeoutMs)
{
    start(args);
    process_.write(input);
    // Closing the channel gives readerctl end-of-file on its input.
    process_.closeWriteChannel();
    return finish(timeoutMs);
}

bool Readerctl::waitForError(const QString &text, int timeoutMs)
{
    return waitUntil(
        [&] {
            err_ += process_.readAllStandardError();
            return QString::fromUtf8(err_).contains(text);
        },
        timeoutMs);
}

void Readerctl::interrupt(int signal)
{
    // Only a running readerctl: pid 0 would signal the whole process group.
    const pid_t pid = pid_t(process_.processId());
    if (pid > 0)
        ::kill(pid, signal);
}

CtlResult Readerctl::finish(int timeoutMs)
{
    // The readers live in this process: the event loop runs while readerctl works.
    EXPECT_TRUE(waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs))
        << process_.arguments().join(u' ').toStdString();
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
    CtlResult r;
    // A crash or a kill gives -1 instead of the exit code.
    r.exitCode = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    r.out = QString::fromUtf8(process_.readAllStandardOutput());
    r.err = QString::fromUtf8(err_ + process_.readAllStandardError());
    return r;
}

} // namespace testsupport
