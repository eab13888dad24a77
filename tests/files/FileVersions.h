#pragma once
// The contents the crash test's writer puts in its files, one per version, and how the
// test tells a whole version from a torn file. Versions differ in size (so a file cut
// short, or one version's head with another's tail, matches none).
#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

#include "fleet/Campaign.h"

namespace filetest {

// Some hundreds of kilobytes, a different size and filling per version.
inline QByteArray Content(int version)
{
    const qsizetype size = 64 * 1024 + (version % 7) * 96 * 1024;
    QByteArray head = "version " + QByteArray::number(version) + " size " + QByteArray::number(size) + "\n";
    QByteArray out = head + QByteArray(size - head.size() - 4, char('a' + version % 26));
    return out + "\nfin";
}

// The version a file holds when it is exactly one version's content.
inline std::optional<int> VersionOf(const QByteArray &file)
{
    if (!file.startsWith("version "))
        return std::nullopt;
    const int version = file.mid(8, file.indexOf(' ', 8) - 8).toInt();
    if (version <= 0 || Content(version) != file)
        return std::nullopt;
    return version;
}

inline fleet::CampaignState State(int version)
{
    fleet::CampaignState s;
    s.package = QStringLiteral("lecteur-v%1.fovl").arg(version);
    s.sha256 = QString(64, QLatin1Char('0'));
    for (int i = 0; i < 500 + (version % 5) * 700; ++i)
        s.readers.insert(QStringLiteral("lecteur %1").arg(i),
                         QJsonObject{{"result", "done"}, {"at", QStringLiteral("version %1").arg(version)}});
    return s;
}

inline QString LogLine(int number)
{
    return QStringLiteral("%1 -> ligne de journal %2 fin").arg(number).arg(QString(120, u'x'));
}

inline QStringList Lines(int version)
{
    QStringList lines;
    for (int i = 0; i < 2000 + (version % 5) * 1500; ++i)
        lines << LogLine(version * 100000 + i);
    return lines;
}

} // namespace filetest
