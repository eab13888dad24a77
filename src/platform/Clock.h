#pragma once
// The time of day as the tool sees it: the system clock, or a source set by tests.
#include <QDateTime>

#include <functional>

namespace Clock {

QDateTime now();
QTime currentTime();
// Replaces the clock (tests); an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
// A clock stopped at `at` (tests).
void setFixed(const QDateTime &at);
void reset();

} // namespace Clock
