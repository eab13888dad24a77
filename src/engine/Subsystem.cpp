/*
 * The subsystem base keeps references to the services and the port and names itself. Its commands
 * go through the port to the current reader. Its job helpers combine the job lock with the port's
 * busy state, refuse work when either blocks, log the refusal, and tie controls to the lock.
 */
#include "engine/Subsystem.h"

#include "platform/Delay.h"
#include "ui/Control.h"

namespace engine {

Subsystem::Subsystem(Services &services, ReaderPort &port, const QString &name, QObject *parent)
    : QObject(parent),
      services_(services),
      port_(port)
{
    setObjectName(name);
}

Answer Subsystem::SendToReader(quint8 ins, quint8 p1, quint8 p2, const QByteArray &data, int p3)
{
    Command c;
    // The current reader is read at each call, so a command follows any change of the current
    // reader.
    c.reader = port().currentReader();
    c.ins = ins;
    c.p1 = p1;
    c.p2 = p2;
    c.data = data;
    c.p3 = p3;
    return port().Send(c);
}

bool Subsystem::JobRefused(const JobScope &job)
{
    return Refused(job.job(), !job.taken());
}

bool Subsystem::JobRefused(const QString &job)
{
    return Refused(job, jobs().held());
}

bool Subsystem::Refused(const QString &job, bool anotherJobRuns)
{
    // A running job is checked first: when a job holds the lock and a command is waiting, the
    // refusal names the lock's holder.
    QString cause;
    if (anotherJobRuns)
        cause = jobs().holder() + QStringLiteral(" en cours");
    else if (port().busy())
        cause = QStringLiteral("une commande attend sa réponse");
    else
        return false;
    const QString line = JobLock::RefusalLine(job, cause);
    LogMain(line);
    LogDebug(line);
    return true;
}

void Subsystem::HoldWhileJobsRun(std::initializer_list<ui::Control *> controls)
{
    const QList<ui::Control *> held(controls);
    // The list is copied into the lambda, so it outlives the initializer list; each change of the
    // lock's held state reaches every control.
    connect(&jobs(), &JobLock::heldChanged, this, [held](bool on) {
        for (ui::Control *c : held)
            c->setHeld(on);
    });
}

void Subsystem::ConnectJob(ui::Control &control, const QString &job, std::function<void()> body)
{
    HoldWhileJobsRun({&control});
    connect(&control, &ui::Control::clicked, this, [this, job, body = std::move(body)] {
        const JobScope scope(jobs(), job);
        if (!JobRefused(scope))
            body();
    });
}

bool Subsystem::Delay(int ms)
{
    return ::Delay(ms);
}

} // namespace engine
