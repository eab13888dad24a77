/*
 * Writes log lines to disk. SaveLinesToFile and rewrite replace a file whole through
 * SaveFileAtomically. LogFileMirror then keeps that file open for appending, so each later line
 * costs one write, and it falls back to a whole rewrite when it is out of step. PruneLogFolder
 * deletes older log files by count and by total size.
 */
#include "shell/LogFile.h"

#include <QDir>
#include <QFileInfo>

#include "platform/UserFiles.h"

namespace {

QByteArray encode(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

bool openFolder(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

} // namespace

QString SaveLinesToFile(const QString &path, const QStringList &lines)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("nom de fichier vide");
    openFolder(path);
    return SaveFileAtomically(path, encode(lines), FileAccess::OwnerOnly);
}

void LogFileMirror::lineAppended(const QString &path, const QString &line, const QStringList &lines)
{
    // When out of step, on a different path or with a closed file, the open file may not hold the
    // earlier lines, so the whole memo is written instead.
    if (!inStep_ || file_.fileName() != path || !file_.isOpen()) {
        rewrite(path, lines);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        stop(); // the next change tries a whole rewrite
}

void LogFileMirror::rewrite(const QString &path, const QStringList &lines)
{
    stop();
    if (path.isEmpty())
        return;
    openFolder(path);
    // The whole text replaces the file in one rename; the lines added later are appended,
    // so a crash loses at most the line being written.
    if (!SaveFileAtomically(path, encode(lines), FileAccess::OwnerOnly).isEmpty())
        return;
    file_.setFileName(path);
    // Only a successful open puts the mirror in step; otherwise the next appended line rewrites
    // the file again.
    inStep_ = file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void PruneLogFolder(const QString &folder, const QString &keep, qint64 maxBytes, int maxFiles)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("log*.txt")}, QDir::Files,
                                                           QDir::Time); // newest first
    qint64 bytes = 0;
    int kept = 0;
    for (const QFileInfo &f : files) {
        const bool current = f.absoluteFilePath() == QFileInfo(keep).absoluteFilePath();
        bytes += f.size();
        // Sizes add up newest first and include the kept file. With maxFiles 2, for example, the
        // third file that is not the current one is removed however small it is.
        if (current || (++kept <= maxFiles && bytes <= maxBytes))
            continue;
        QFile::remove(f.absoluteFilePath());
    }
}

void LogFileMirror::stop()
{
    inStep_ = false;
    if (file_.isOpen())
        file_.close();
}
