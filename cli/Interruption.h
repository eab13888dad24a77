#pragma once
// Ctrl+C, SIGTERM and SIGHUP in readerctl. Every job stops at its next step boundary, says
// what it did and readerctl exits 130:
//  - a job that walks steps of its own (a loop of commands, cards to encode, events to
//    watch) gives an InterruptScope whose `stop` asks it to end after the step under way;
//  - any other job has the waits it is in ended, as closing the window ends them: the step
//    under way fails with the interruption named and the job goes no further.
// A second signal ends the waits in any case.
#include <functional>

namespace cli {

// Installs the handlers (once, before the subcommand runs).
void InstallInterruption();

// A signal arrived.
bool Interrupted();

// The exit code of an interrupted command (128 + SIGINT, as the shells report it).
constexpr int kExitInterrupted = 130;

class InterruptScope {
public:
    explicit InterruptScope(std::function<void()> stop);
    ~InterruptScope();
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    std::function<void()> previous_;
};

} // namespace cli
