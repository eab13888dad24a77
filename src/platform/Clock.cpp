/*
 * Serves the system time unless a test has installed a source function; now() calls it when set,
 * and currentTime() is taken from now().
 */
#include "platform/Clock.h"

namespace Clock {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

QTime currentTime()
{
    return now().time();
}

void setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

void setFixed(const QDateTime &at)
{
    setSource([at] { return at; });
}

void reset()
{
    source() = nullptr;
}

} // namespace Clock
