#pragma once
// Serial port naming. The tool names serial ports "COMn" and uses n as the link kind; on
// Linux each device path gets a stable small number in the order it is first seen in this
// process (the ports the system lists, sorted by path, then the extra ports of the settings,
// such as the virtual reader's pseudo-terminals). The device path is shown next to the name.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

struct SerialPortEntry {
    int number = 0; // n of COMn
    QString name;   // "COMn"
    QString path;   // device path (/dev/ttyUSB0, /dev/pts/3, ...)
    QString label() const { return name + QStringLiteral(" (") + path + QStringLiteral(")"); }
};

namespace SerialPorts {

// The number of a device path, given on first sight and kept for the life of the process.
int numberFor(const QString &path);
// Whether `path` names a serial device that exists now (a character device: a serial
// adapter, a built-in port or a pseudo-terminal), never a plain file or a folder.
bool IsSerialDevice(const QString &path);
// The device path of COMn, empty when n was never seen.
QString pathFor(int number);
// "COMn" for a number.
QString nameFor(int number);

// The ports present now: the system's serial ports and the extra ports of the settings that
// exist, each with its number (ordered by number).
QList<SerialPortEntry> present();
// `extraPorts` instead of the settings' list (tests).
QList<SerialPortEntry> present(const QStringList &extraPorts);

// The names "COMn" of the ports present, sorted as text (COM10 before COM2).
QStringList EnumerateSerialPorts();
QStringList EnumerateSerialPorts(const QStringList &extraPorts);

// The 32-bit value the device-change lines show for a port: the first four characters of
// its name read as a little-endian number ("COM3" gives 860704579).
quint32 unitMask(const QString &name);

} // namespace SerialPorts

// Notices ports that appear or disappear: watches the device folders (and the folders of
// the extra ports) and compares the list of present ports after each change, with a short
// debounce; falls back to polling every second when the folders cannot be watched.
class SerialPortWatcher : public QObject {
    Q_OBJECT
public:
    explicit SerialPortWatcher(QObject *parent = nullptr);
    // A watcher that checks `extraPorts` instead of the settings' list (tests).
    SerialPortWatcher(const QStringList &extraPorts, QObject *parent);

    // Compares the ports present with the last list now.
    void rescan();
    const QList<SerialPortEntry> &ports() const { return ports_; }

signals:
    void portArrived(const SerialPortEntry &port);
    void portRemoved(const SerialPortEntry &port);

private:
    void watchFolders();

    QStringList extraPorts_;
    QList<SerialPortEntry> ports_;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer debounce_;
    QTimer poll_;
};
