/*
 * Resolves the folders the tool writes to from Qt's standard locations, falling back to the home
 * folder when one is unknown; the data and log folders end with '/', the desktop one does not.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
} // namespace

QString LocalAppDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return withSlash(base);
}

QString DesktopFolder()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QDir::homePath();
    // Chops trailing slashes but keeps a lone "/", so a root desktop path stays non-empty.
    while (desktop.size() > 1 && desktop.endsWith(u'/'))
        desktop.chop(1);
    return desktop;
}

QString LogFolder()
{
    const QString overridden = qEnvironmentVariable("READERDESK_LOG_DIR");
    if (!overridden.isEmpty())
        return withSlash(overridden);
    return LocalAppDataFolder() + QStringLiteral("temp/Tarnel/");
}
