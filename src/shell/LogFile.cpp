#include "shell/LogFile.h"

#include <QDir>
#include <QFileInfo>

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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    const QByteArray bytes = encode(lines);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    return {};
}

void LogFileMirror::lineAppended(const QString &path, const QString &line, const QStringList &lines)
{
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
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray bytes = encode(lines);
    inStep_ = file_.write(bytes) == bytes.size() && file_.flush();
    if (!inStep_)
        file_.close();
}

void LogFileMirror::stop()
{
    inStep_ = false;
    if (file_.isOpen())
        file_.close();
}
