#pragma once
// readerctl run as a program with the environment of the suite (network guard, search
// interfaces, key), for the fleet tests on test hosts, the update script's timers shortened.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/Wait.h"
#include "support/ScriptTimers.h"

namespace fleettest {

struct Result {
    int exit = -1;
    QString out, err;
};

inline Result Ctl(const QStringList &args, int timeoutMs = 100000)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    Result r;
    if (!testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exit = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QString Show(const Result &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exit).arg(r.out, r.err);
}

} // namespace fleettest
