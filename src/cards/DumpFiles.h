#pragma once
// Dump files on disk: written through a temporary file renamed at the end (a crash never
// leaves half a dump), read whole with a size limit.
#include <QByteArray>
#include <QString>

#include <optional>

namespace cards {

// Writes `bytes` to `path`; the French error, empty on success.
QString WriteDumpFile(const QString &path, const QByteArray &bytes);
// The bytes of `path`, or nothing with the French error in `error` (missing, unreadable,
// larger than `maxSize`: refused before it is read whole).
std::optional<QByteArray> ReadDumpFile(const QString &path, qsizetype maxSize, QString &error);

} // namespace cards
