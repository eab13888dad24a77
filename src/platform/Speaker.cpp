/*
 * Plays a tone on the PC speaker by writing sound events to its Linux input device, found by name
 * under /dev/input/by-path. On other systems Tone does nothing and returns false.
 */
#include "platform/Speaker.h"

#include <QDir>
#include <QString>

#include "platform/Delay.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>
#endif

namespace Speaker {

namespace {

#ifdef Q_OS_LINUX
// The PC speaker's event device (pcspkr), or an empty path.
QString SpeakerDevice()
{
    const QDir dir(QStringLiteral("/dev/input/by-path"));
    // QDir::System is needed because device nodes are not regular files; the first match is used.
    for (const QString &name : dir.entryList({QStringLiteral("*pcspkr*")}, QDir::System | QDir::Files))
        return dir.filePath(name);
    return {};
}

bool WriteTone(int fd, int hz)
{
    input_event ev{};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = hz;
    return ::write(fd, &ev, sizeof ev) == ssize_t(sizeof ev);
}
#endif

} // namespace

bool Tone(int hz, int ms)
{
#ifdef Q_OS_LINUX
    const QString device = SpeakerDevice();
    if (device.isEmpty())
        return false;
    const int fd = ::open(device.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = WriteTone(fd, hz);
    if (ok) {
        // The tone lasts until the second write, with frequency 0, silences it after Delay(ms).
        Delay(ms);
        WriteTone(fd, 0);
    }
    ::close(fd);
    return ok;
#else
    Q_UNUSED(hz);
    Q_UNUSED(ms);
    return false;
#endif
}

} // namespace Speaker
