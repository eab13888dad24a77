#pragma once
// The verdict of a job a front end runs (the window, readerctl, the fleet): a success only
// when the reader confirmed each of the job's steps, from the answer to that step's own
// command; otherwise a failure with the French reason a technician reads. An operation's
// result type derives from it and adds the job's data:
//
//     struct LockerReset : engine::Verdict { int lockerAfter = 0; };
//     LockerReset ResetLocker();
#include <QString>

namespace engine {

struct Verdict {
    bool ok = false;
    // French, one line, set on failure ("le lecteur n'a pas accepté l'écriture en $C0").
    QString reason;

    explicit operator bool() const { return ok; }

    // Marks the job done; the reason is cleared.
    void succeed()
    {
        ok = true;
        reason.clear();
    }
    // Marks the job failed with its reason; returns false for `return v.fail("...")`.
    bool fail(const QString &why)
    {
        ok = false;
        reason = why;
        return false;
    }

    static Verdict Success() { return Verdict{true, {}}; }
    static Verdict Failure(const QString &why) { return Verdict{false, why}; }
};

} // namespace engine
