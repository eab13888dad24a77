#pragma once
// The base of the subsystems' classes: the engine services under short names, the port
// every subsystem sends through, and the logs and the wait under the names the handlers
// use. What else a subsystem calls of the others it gets as constructor references.
#include <QObject>

#include <functional>
#include <initializer_list>

#include "engine/Services.h"

namespace ui {
class Control;
}

namespace engine {

class Subsystem : public QObject {
    Q_OBJECT
public:
    Subsystem(Services &services, ReaderPort &port, const QString &name, QObject *parent = nullptr);

    void LogMain(const QString &text) { services_.logs->LogMain(text); }
    void LogDebug(const QString &text, bool raw = false) { services_.logs->LogDebug(text, raw); }
    // Waits while the event loop runs; false when the application is quitting.
    static bool Delay(int ms);
    // One command to the current reader: INS P1 P2 with `data`; P3 is the data's length, or
    // `p3` when given (a read's byte count).
    Answer SendToReader(quint8 ins, quint8 p1, quint8 p2, const QByteArray &data = {}, int p3 = -1);
    // Whether `job` must not start: another job holds the lock (`job` did not get it), or a
    // command waits for its answer. The refusal is logged in both logs.
    bool JobRefused(const JobScope &job);
    // The same check for a job that takes the lock itself once it has started (a job that
    // runs on timers beyond its handler).
    bool JobRefused(const QString &job);
    // Keeps `controls` disabled while any job runs.
    void HoldWhileJobsRun(std::initializer_list<ui::Control *> controls);
    // A click on `control` runs `body` as the job `job`, when no other job runs and no
    // command waits; otherwise the click is refused with a French line. The control is
    // held disabled while any job runs.
    void ConnectJob(ui::Control &control, const QString &job, std::function<void()> body);

protected:
    Services &services() const { return services_; }
    ReaderPort &port() const { return port_; }
    AnswerRouter &router() const { return *services_.router; }
    Events &events() const { return *services_.events; }
    ui::Dialogs &dialogs() const { return *services_.dialogs; }
    ScriptStatus &script() const { return *services_.script; }
    const Mode &mode() const { return *services_.mode; }
    ui::ProgressBar &readProgress() const { return *services_.readProgress; }
    ui::ProgressBar &writeProgress() const { return *services_.writeProgress; }
    JobLock &jobs() const { return *services_.jobs; }

private:
    // The refusal of `job` when another job runs or a command waits, logged in both logs.
    bool Refused(const QString &job, bool anotherJobRuns);

    Services &services_;
    ReaderPort &port_;
};

} // namespace engine
