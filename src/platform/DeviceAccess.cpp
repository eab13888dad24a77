#include "platform/DeviceAccess.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DeviceAccess {

namespace {

// The group that opens a serial device: its own group, unless that is root's (then the
// usual group of serial ports on Debian).
QString serialGroup(const QString &path)
{
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) == 0 && st.st_gid != 0)
        if (const struct group *g = ::getgrgid(st.st_gid))
            return QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("dialout");
}

QString userName()
{
    if (const struct passwd *p = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(p->pw_name);
    return QStringLiteral("$USER");
}

} // namespace

bool Denied(const QString &path)
{
    if (path.isEmpty())
        return false;
    // With the effective identity, as open() checks it.
    const QByteArray local = path.toLocal8Bit();
    if (::eaccess(local.constData(), R_OK | W_OK) == 0)
        return false;
    return errno == EACCES || errno == EPERM;
}

QString SerialRefusal(const QString &path)
{
    const QString group = serialGroup(path);
    const QString user = userName();
    return QStringLiteral("accès refusé au port série %1 : l'utilisateur %2 n'est pas membre du groupe %3 ; "
                          "« sudo adduser %2 %3 », puis fermer la session et se reconnecter")
        .arg(path, user, group);
}

QString UsbRefusal(const QString &path)
{
    return QStringLiteral("accès refusé au lecteur USB %1 : la règle udev du paquet readerdesk "
                          "(/usr/lib/udev/rules.d/70-readerdesk.rules) l'ouvre à l'utilisateur connecté ; "
                          "installer le paquet, puis débrancher et rebrancher le lecteur")
        .arg(path);
}

} // namespace DeviceAccess
