/*
 * The lock is the holder's job name; an empty name means free, so an empty job name is refused.
 */
#include "engine/JobLock.h"

namespace engine {

bool JobLock::take(const QString &job)
{
    if (held() || job.isEmpty())
        return false;
    holder_ = job;
    emit heldChanged(true);
    return true;
}

void JobLock::release(const QString &job)
{
    if (!held() || holder_ != job)
        return;
    holder_.clear();
    emit heldChanged(false);
}

QString JobLock::RefusalLine(const QString &job, const QString &cause)
{
    // %1 takes the cause and %2 the job.
    return QStringLiteral("Commande refusée (%1) : %2").arg(cause, job);
}

} // namespace engine
