/*
 * Wraps a QTimer whose running state follows the enabled flag and the interval. Every change goes
 * through restart(), and each timeout is re-emitted as timer().
 */
#include "ui/Timer.h"

namespace ui {

Timer::Timer(QObject *parent, const QString &name, int intervalMs, bool enabled)
    : QObject(parent), interval_(intervalMs), enabled_(enabled)
{
    setObjectName(name);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::timer);
    restart();
}

void Timer::restart()
{
    // An interval of 0 or less stops the timer, even while enabled.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    restart();
    emit enabledChanged(enabled);
}

void Timer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    restart();
    emit intervalChanged(ms);
}

} // namespace ui
