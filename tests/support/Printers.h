/*
 * Gives GoogleTest printers for failed expectations: a QString quoted, a QStringList with one
 * quoted item per line, a QByteArray as space-separated hex bytes.
 */
#pragma once
// Readable failure messages for Qt strings and byte strings.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "[\n";
    for (const QString &s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "]";
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << b.toHex(' ').toStdString();
}
