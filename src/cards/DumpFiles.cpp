#include "cards/DumpFiles.h"

#include <QFile>
#include <QSaveFile>

namespace cards {

QString WriteDumpFile(const QString &path, const QByteArray &bytes)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("nom de fichier vide");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("impossible de créer « %1 » : %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, file.errorString());
    return {};
}

std::optional<QByteArray> ReadDumpFile(const QString &path, qsizetype maxSize, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("impossible de lire « %1 » : %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte more than allowed tells a file that is too big without reading all of it.
    const QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize) {
        error = QStringLiteral("« %1 » est trop grand pour un dump de carte (%2 octets au plus)")
                    .arg(path)
                    .arg(maxSize);
        return std::nullopt;
    }
    if (file.error() != QFile::NoError) {
        error = QStringLiteral("impossible de lire « %1 » : %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace cards
