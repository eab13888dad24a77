#pragma once
// SIGTERM, SIGINT and SIGHUP end the program in order (as closing its window does)
// instead of killing it: `action` runs on the event loop when one arrives.
#include <functional>

void OnTerminationSignal(std::function<void()> action);
