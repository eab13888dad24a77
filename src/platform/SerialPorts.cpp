/*
 * Gives each serial device path a small number for the life of the process, lists the ports
 * present with those numbers and watches for ports that come and go. A mutex-guarded registry maps
 * paths to numbers and back, and present passes every listed path through numberFor.
 * SerialPortWatcher keeps the last list and rescans after a debounced folder change or a poll
 * tick.
 */
#include "platform/SerialPorts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QSerialPortInfo>

#include <algorithm>

#include "platform/Settings.h"

namespace {

// Entries are only ever added, so a number, once given, keeps its path for the whole process.
struct Registry {
    QMutex mutex;
    QHash<QString, int> numbers;
    QStringList paths; // index n-1 is COMn
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

namespace SerialPorts {

// Example: a first call for /dev/ttyS0 gives 1, one for /dev/pts/3 gives 2, and a later call for
// /dev/ttyS0 gives 1 again.
int numberFor(const QString &path)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.numbers.constFind(path);
    if (it != r.numbers.constEnd())
        return it.value();
    r.paths << path;
    const int n = int(r.paths.size());
    r.numbers.insert(path, n);
    return n;
}

bool IsSerialDevice(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // A terminal the kernel lists (a built-in port, a USB adapter), or a pseudo-terminal
    // (majors 136 to 143); not another character device such as /dev/null.
    constexpr unsigned kFirstPtyMajor = 136;
    constexpr unsigned kLastPtyMajor = 143;
    // A character device passes when its major number is a pseudo-terminal's, or when
    // /sys/class/tty has an entry with the same file name.
    const unsigned deviceMajor = major(st.st_rdev);
    return (deviceMajor >= kFirstPtyMajor && deviceMajor <= kLastPtyMajor) ||
           QFileInfo::exists(QStringLiteral("/sys/class/tty/") + QFileInfo(path).fileName());
}

QString pathFor(int number)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (number < 1 || number > r.paths.size())
        return {};
    return r.paths.at(number - 1);
}

QString nameFor(int number)
{
    return QStringLiteral("COM") + QString::number(number);
}

QList<SerialPortEntry> present(const QStringList &extraPorts)
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    // Sorting before numbering makes ports first seen together numbered by path; extras come
    // after, and only when they exist and are not already listed.
    std::sort(paths.begin(), paths.end());
    for (const QString &extra : extraPorts)
        if (!paths.contains(extra) && QFileInfo::exists(extra))
            paths << extra;

    QList<SerialPortEntry> out;
    for (const QString &path : paths) {
        SerialPortEntry e;
        e.number = numberFor(path);
        e.name = nameFor(e.number);
        e.path = path;
        out << e;
    }
    // Numbers follow first sight, not path order: a port plugged in later gets the next number
    // even when its path sorts first.
    std::sort(out.begin(), out.end(),
              [](const SerialPortEntry &a, const SerialPortEntry &b) { return a.number < b.number; });
    return out;
}

QList<SerialPortEntry> present()
{
    return present(ToolSettings::current().extraSerialPorts);
}

QStringList EnumerateSerialPorts(const QStringList &extraPorts)
{
    QStringList names;
    for (const SerialPortEntry &e : present(extraPorts))
        names << e.name;
    names.sort();
    return names;
}

QStringList EnumerateSerialPorts()
{
    return EnumerateSerialPorts(ToolSettings::current().extraSerialPorts);
}

quint32 unitMask(const QString &name)
{
    // Padded with zero bytes or cut to exactly four, with the first character in the lowest byte:
    // "COM3" is 43 4F 4D 33, read as 0x334D4F43.
    const QByteArray bytes = name.toLatin1().leftJustified(4, '\0', true);
    return quint32(quint8(bytes[0])) | (quint32(quint8(bytes[1])) << 8) | (quint32(quint8(bytes[2])) << 16) |
           (quint32(quint8(bytes[3])) << 24);
}

} // namespace SerialPorts

SerialPortWatcher::SerialPortWatcher(QObject *parent)
    : SerialPortWatcher(ToolSettings::current().extraSerialPorts, parent)
{
}

SerialPortWatcher::SerialPortWatcher(const QStringList &extraPorts, QObject *parent)
    : QObject(parent), extraPorts_(extraPorts)
{
    // Each folder change restarts the 100 ms debounce, so a burst of device nodes appearing ends
    // in a single rescan.
    debounce_.setSingleShot(true);
    debounce_.setInterval(100);
    connect(&debounce_, &QTimer::timeout, this, &SerialPortWatcher::rescan);
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &SerialPortWatcher::rescan);
    // Taken here so that the first rescan reports only changes made afterwards.
    ports_ = SerialPorts::present(extraPorts_);
    watchFolders();
}

void SerialPortWatcher::watchFolders()
{
    // The folders of the extra ports, and of their link targets, are watched too, since a link may
    // point at a pseudo-terminal elsewhere.
    QStringList folders{QStringLiteral("/dev"), QStringLiteral("/dev/pts")};
    for (const QString &extra : extraPorts_) {
        const QFileInfo info(extra);
        folders << info.absolutePath();
        if (info.isSymLink())
            folders << QFileInfo(info.symLinkTarget()).absolutePath();
    }
    folders.removeDuplicates();
    watcher_ = new QFileSystemWatcher(this);
    const QStringList failed = watcher_->addPaths(folders);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { debounce_.start(); });
    // Without the device folders nothing would tell us about a change: poll instead.
    if (failed.contains(QStringLiteral("/dev")))
        poll_.start();
}

void SerialPortWatcher::rescan()
{
    const QList<SerialPortEntry> now = SerialPorts::present(extraPorts_);
    const auto has = [](const QList<SerialPortEntry> &list, const SerialPortEntry &e) {
        return std::any_of(list.begin(), list.end(),
                           [&](const SerialPortEntry &x) { return x.path == e.path; });
    };
    // Entries are matched by path. ports_ is replaced before any signal, so slots calling ports()
    // see the new list; removals are emitted before arrivals.
    const QList<SerialPortEntry> before = ports_;
    ports_ = now;
    for (const SerialPortEntry &e : before)
        if (!has(now, e))
            emit portRemoved(e);
    for (const SerialPortEntry &e : now)
        if (!has(before, e))
            emit portArrived(e);
}
