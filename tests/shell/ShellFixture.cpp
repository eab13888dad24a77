/*
 * Reads a UTF-8 file as lines: a missing file gives one "<no file …>" line, an empty file none.
 */
#include "ShellFixture.h"

#include <QFile>

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file %1>").arg(path)};
    QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}
