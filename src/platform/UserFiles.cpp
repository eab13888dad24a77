/*
 * Reads and writes user-chosen files and turns failures into French messages. SystemErrorText maps
 * errno values to text. The Problem functions find out why an operation failed or would fail, the
 * folder checks by creating and removing a probe file. ReadLimitedFile refuses files over a byte
 * limit, and SaveFileAtomically writes through QSaveFile so the target is replaced whole or not at
 * all.
 */
#include "platform/UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

} // namespace

QString FileReadProblem(const QString &path)
{
    // Opening again puts the system's own reason in errno. If the open now succeeds, a folder is
    // reported as such and anything else as an input-output error.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemErrorText(errno);
    ::close(fd);
    if (QFileInfo(path).isDir())
        return SystemErrorText(EISDIR);
    return SystemErrorText(EIO);
}

namespace {

// Creates and removes a file of its own in `folder`; the system's error when it cannot.
int ProbeFolder(const QString &folder)
{
    // The process id in the name keeps two running programs from probing with the same file, and
    // O_EXCL fails rather than reusing a file that already exists.
    const QByteArray probe =
        QFile::encodeName(folder + QStringLiteral("/.readerdesk-%1.tmp").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

} // namespace

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case EISDIR:
        return QStringLiteral("c'est un dossier, pas un fichier");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case ENOSPC:
        return QStringLiteral("disque plein");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case EEXIST:
        return QStringLiteral("le fichier existe déjà");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("fichier occupé");
    default:
        // Codes not listed keep their number in the text so they can still be looked up.
        return QStringLiteral("erreur d'entrée-sortie (erreur système %1)").arg(error);
    }
}

QString WritableFolderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("le dossier « %1 » n'existe pas").arg(folder);
    if (!info.isDir())
        return QStringLiteral("« %1 » n'est pas un dossier").arg(folder);
    // Checks by really creating a file, so permissions, a read-only disk or a full quota show up
    // as the system's error.
    if (const int error = ProbeFolder(info.absoluteFilePath()))
        return QStringLiteral("impossible d'écrire dans le dossier « %1 » : %2").arg(folder, SystemErrorText(error));
    return {};
}

QString WritableFileProblem(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("nom de fichier vide");
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, SystemErrorText(EISDIR));
    const QString folder = info.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return QStringLiteral("impossible d'écrire « %1 » : le dossier « %2 » n'existe pas").arg(path, folder);
    if (!folderInfo.isDir())
        return QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, SystemErrorText(ENOTDIR));
    // The file is written next to itself and renamed over: the folder must take a new file.
    if (const int error = ProbeFolder(folder))
        return QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, SystemErrorText(error));
    return {};
}

QString TooLargeText(const QString &path, qint64 size, const FileLimit &limit)
{
    // A negative size means the size is unknown, as for a stream, and the text then says only that
    // the limit is exceeded.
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
        out.error = QStringLiteral("impossible de lire « %1 » : %2").arg(path, FileReadProblem(path));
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
    // A read error on a folder is named as such; any other is reported as an input-output error.
    if (file.error() != QFileDevice::NoError) {
        out.error = QStringLiteral("impossible de lire « %1 » : %2")
                        .arg(path, QFileInfo(path).isDir() ? SystemErrorText(EISDIR) : SystemErrorText(EIO));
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
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, so no reader sees a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString problem = WritableFileProblem(path);
        // The reason is looked up only after the failure, with a bare message when the folder
        // checks find nothing.
        return problem.isEmpty() ? QStringLiteral("impossible de créer « %1 »").arg(path) : problem;
    }
    // Set on the temporary file, before a byte is written: the file is never readable by
    // others, not even for a moment.
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("impossible de protéger « %1 » : %2").arg(path, SystemErrorText(errno));
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // errno is saved first because WritableFileProblem makes system calls that can overwrite
        // it.
        const int error = errno;
        const QString problem = WritableFileProblem(path);
        return problem.isEmpty() ? QStringLiteral("impossible d'écrire « %1 » : %2").arg(path, SystemErrorText(error))
                                 : problem;
    }
    return {};
}
