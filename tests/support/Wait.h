#pragma once
// Waiting in tests: run the event loop until a condition holds, never a blind sleep.
#include <functional>

namespace testsupport {

// Processes events until cond() is true or timeoutMs elapses; returns cond().
bool waitUntil(const std::function<bool()> &cond, int timeoutMs = 5000);

} // namespace testsupport
