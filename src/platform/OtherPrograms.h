#pragma once
// The maker's other programs on the workstation announce themselves with named
// semaphores. On Linux these are POSIX named semaphores ("/" + name).
#include <QString>
#include <QStringList>

// True when a semaphore of that name exists. The check creates it exclusively and, when
// that succeeds (nobody held it), removes it again at once: it never keeps it. Any failure
// of the check counts as "does not exist".
bool SemaphoreExists(const QString &name);

// When the semaphore exists, looks for the program's window by its title and asks it to
// quit; returns true when it did. This system has no window of the maker's programs to
// find, so the answer is always false (after the same semaphore check).
bool CloseOtherProgram(const QString &windowTitle, const QString &semaphoreName);

// The maker's launcher of its programs, which closes them ("-al"); empty when it is not
// installed. This system has no launcher of the maker: always empty.
QString MakerLauncher();
// Starts one of the maker's programs hidden, in its own folder; false when it did not start.
bool StartMakerProgram(const QString &program, const QStringList &arguments);

// Holds a named semaphore as another program does (tests, the simulator of the maker's
// programs). The semaphore is removed when the holder that created it goes away.
class HeldSemaphore {
public:
    explicit HeldSemaphore(const QString &name);
    ~HeldSemaphore();
    HeldSemaphore(const HeldSemaphore &) = delete;
    HeldSemaphore &operator=(const HeldSemaphore &) = delete;
    bool isHeld() const { return handle_ != nullptr; }

private:
    void *handle_ = nullptr;
    bool created_ = false;
    QByteArray name_;
};
