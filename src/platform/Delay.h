#pragma once
// Waiting without blocking: the event loop keeps running (timers, links, clicks) and the
// processor sleeps until the time is up.
#include <QObject>

// Waits `ms` milliseconds in a nested event loop. Delay(0) (or less) returns at once.
// Returns false when the wait was ended by a request to quit the application: the main
// loop will end the program as soon as the handlers on the stack return, so wait loops
// must stop waiting then (every later Delay returns false at once until then).
bool Delay(int ms);

// True after a quit request ended a wait, until a later wait runs to its end.
bool QuitRequested();

// Counts the waits in progress in the calling thread (Delay and any other nested loop that waits for a reader).
// Work that must not run in the middle of a wait (the idle handler) is held until
// allEnded().
class NestedWaits : public QObject {
    Q_OBJECT
public:
    static NestedWaits &instance();
    static int depth();

signals:
    void allEnded();

private:
    friend class NestedWaitScope;
    int depth_ = 0;
};

class NestedWaitScope {
public:
    NestedWaitScope();
    ~NestedWaitScope();
    NestedWaitScope(const NestedWaitScope &) = delete;
    NestedWaitScope &operator=(const NestedWaitScope &) = delete;
};
