#include "platform/Delay.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// Each thread that runs a tool (the fleet runs one per IP reader) has its own waits.
thread_local bool quitRequested = false;
constexpr int kElapsed = 1;
} // namespace

bool Delay(int ms)
{
    if (ms <= 0)
        return !quitRequested;
    NestedWaitScope scope;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(kElapsed); });
    timer.start(ms);
    // A quit request exits every running loop with its own code, and makes a new loop
    // return -1 at once while the quit is pending.
    quitRequested = loop.exec() != kElapsed;
    return !quitRequested;
}

bool QuitRequested()
{
    return quitRequested;
}

NestedWaits &NestedWaits::instance()
{
    thread_local NestedWaits waits;
    return waits;
}

int NestedWaits::depth()
{
    return instance().depth_;
}

NestedWaitScope::NestedWaitScope()
{
    ++NestedWaits::instance().depth_;
}

NestedWaitScope::~NestedWaitScope()
{
    NestedWaits &waits = NestedWaits::instance();
    if (--waits.depth_ == 0)
        emit waits.allEnded();
}
