#include "engine/Subsystem.h"

#include "platform/Delay.h"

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
    QString cause;
    if (!job.taken())
        cause = jobs().holder() + QStringLiteral(" en cours");
    else if (port().busy())
        cause = QStringLiteral("une commande attend sa réponse");
    else
        return false;
    const QString line = JobLock::RefusalLine(job.job(), cause);
    LogMain(line);
    LogDebug(line);
    return true;
}

bool Subsystem::Delay(int ms)
{
    return ::Delay(ms);
}

} // namespace engine
