#include "platform/UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString TooLargeText(const QString &path, qint64 size, const FileLimit &limit)
{
    const QString sized = size < 0 ? QStringLiteral("fait plus de %1 octets").arg(limit.maxBytes)
                                   : QStringLiteral("fait %1 octets").arg(size);
    return QStringLiteral(
               "le fichier « %1 » est trop grand : il %2, plus que les %3 octets %4 ; rien n'est lu")
        .arg(path, sized)
        .arg(limit.maxBytes)
        .arg(QString::fromUtf8(limit.ofKind));
}

LimitedRead ReadLimitedFile(const QString &path, const FileLimit &limit)
{
    LimitedRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("impossible de lire « %1 » : %2").arg(path, file.errorString());
        return out;
    }
    // A regular file tells its size: refused without reading a byte.
    if (!file.isSequential() && file.size() > limit.maxBytes) {
        out.tooLarge = true;
        out.error = TooLargeText(path, file.size(), limit);
        return out;
    }
    // One byte more than allowed tells a file that grew meanwhile, or a stream.
    QByteArray bytes = file.read(qint64(limit.maxBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        out.error = QStringLiteral("impossible de lire « %1 » : %2").arg(path, file.errorString());
        return out;
    }
    if (bytes.size() > limit.maxBytes) {
        out.tooLarge = true;
        out.error =
            TooLargeText(path, file.isSequential() ? -1 : qMax(file.size(), qint64(bytes.size())), limit);
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

QString SaveFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("nom de fichier vide");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("impossible de créer « %1 » : %2").arg(path, file.errorString());
    // Set on the temporary file, before a byte is written: the file is never readable by
    // others, not even for a moment.
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("impossible de protéger « %1 » : %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, file.errorString());
    return {};
}
