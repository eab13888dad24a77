/*
 * Wraps the platform file helpers: a dump is saved atomically, and a read is refused above
 * `maxSize`, with `error` set only on failure.
 */
#include "cards/DumpFiles.h"

#include "platform/UserFiles.h"

namespace cards {

QString WriteDumpFile(const QString &path, const QByteArray &bytes)
{
    return SaveFileAtomically(path, bytes);
}

std::optional<QByteArray> ReadDumpFile(const QString &path, qsizetype maxSize, QString &error)
{
    LimitedRead read = ReadLimitedFile(path, {maxSize, "d'un dump de carte"});
    if (!read.bytes)
        error = read.error;
    return std::move(read.bytes);
}

} // namespace cards
