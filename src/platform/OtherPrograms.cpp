#include "platform/OtherPrograms.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <semaphore.h>

namespace {

// "/NAME": a slash in the name itself would make it a path, so it becomes '_'.
QByteArray posixName(const QString &name)
{
    QString n = name;
    n.replace(u'/', u'_');
    return "/" + n.toUtf8();
}

} // namespace

bool SemaphoreExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QByteArray posix = posixName(name);
    sem_t *sem = sem_open(posix.constData(), O_CREAT | O_EXCL, 0600, 0);
    if (sem == SEM_FAILED)
        return errno == EEXIST;
    // It did not exist: we created it, so remove it again at once.
    sem_close(sem);
    sem_unlink(posix.constData());
    return false;
}

bool CloseOtherProgram(const QString &windowTitle, const QString &semaphoreName)
{
    Q_UNUSED(windowTitle);
    if (!SemaphoreExists(semaphoreName))
        return false;
    // No window of the maker's programs can be found here: nothing was closed.
    return false;
}

QString MakerLauncher()
{
    return {};
}

bool StartMakerProgram(const QString &program, const QStringList &arguments)
{
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    return false;
}

HeldSemaphore::HeldSemaphore(const QString &name) : name_(posixName(name))
{
    sem_t *sem = sem_open(name_.constData(), O_CREAT | O_EXCL, 0600, 0);
    if (sem != SEM_FAILED) {
        created_ = true;
    } else {
        sem = sem_open(name_.constData(), 0);
        if (sem == SEM_FAILED)
            sem = nullptr;
    }
    handle_ = sem;
}

HeldSemaphore::~HeldSemaphore()
{
    if (handle_)
        sem_close(static_cast<sem_t *>(handle_));
    if (created_)
        sem_unlink(name_.constData());
}
