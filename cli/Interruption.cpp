/*
 * On the first signal, the stop of the innermost InterruptScope is called when one is set;
 * otherwise, and on any later signal, the Qt event loop exits with kExitInterrupted. Scopes save
 * the previous stop and restore it on destruction, so they must end in reverse order.
 */
#include "Interruption.h"

#include <QCoreApplication>

#include "platform/TerminationSignals.h"

namespace cli {

namespace {

bool interrupted = false;
int signalCount = 0;
std::function<void()> stopJob;

void onSignal()
{
    interrupted = true;
    ++signalCount;
    if (stopJob && signalCount == 1) {
        stopJob();
        return;
    }
    // Every wait in progress ends, and every later one returns at once.
    QCoreApplication::exit(kExitInterrupted);
}

} // namespace

void InstallInterruption()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    OnTerminationSignal(onSignal);
}

bool Interrupted()
{
    return interrupted;
}

InterruptScope::InterruptScope(std::function<void()> stop) : previous_(std::move(stopJob))
{
    stopJob = std::move(stop);
}

InterruptScope::~InterruptScope()
{
    stopJob = std::move(previous_);
}

} // namespace cli
