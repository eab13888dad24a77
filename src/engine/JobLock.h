#pragma once
// One job at a time. A job of the technician (a firmware update, a centres or Bluetooth
// write, a numbering...) holds the lock while it runs, its waits included. Meanwhile the
// subsystems keep every job's buttons and menu items disabled (they follow heldChanged),
// and a job asked to start anyway (a shortcut, a card event, a timer, a click handled
// inside another job's wait) refuses with a French line and does nothing.
#include <QObject>
#include <QString>

namespace engine {

class JobLock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool held() const { return !holder_.isEmpty(); }
    // The job that holds the lock ("" when none).
    const QString &holder() const { return holder_; }
    // Takes the lock for `job`; false when a job already holds it.
    bool take(const QString &job);
    // Gives the lock back; only its holder does.
    void release(const QString &job);
    // The line a job refused because of `cause` logs:
    // "Commande refusée (mise à jour du firmware en cours) : lecture des niveaux Bluetooth".
    static QString RefusalLine(const QString &job, const QString &cause);

signals:
    void heldChanged(bool held);

private:
    QString holder_;
};

// The lock held by one job for a scope; taken() is false when another job held it.
class JobScope {
public:
    JobScope(JobLock &lock, const QString &job) : lock_(lock), job_(job), taken_(lock.take(job)) {}
    ~JobScope()
    {
        if (taken_)
            lock_.release(job_);
    }
    JobScope(const JobScope &) = delete;
    JobScope &operator=(const JobScope &) = delete;

    bool taken() const { return taken_; }
    const QString &job() const { return job_; }

private:
    JobLock &lock_;
    QString job_;
    bool taken_;
};

} // namespace engine
