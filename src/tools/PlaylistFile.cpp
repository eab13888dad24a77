/*
 * Converts between the bytes of a playlist file and the rows of the command grid. ReadPlaylist
 * decodes the bytes from CP1252, cuts them into lines and passes each line to SplitPlaylistLine;
 * WritePlaylist goes the other way through JoinPlaylistLine and re-encodes the text. The writer
 * quotes only cells that contain ";", and the reader removes those quotes again. ShapePlaylist
 * runs after a load to fit the rows to the grid's size and to restore the header row.
 */
#include "tools/PlaylistFile.h"

#include "protocol/Text.h"

namespace tools {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kSeparator = QLatin1Char(';');

// Strips the outer quotes and turns each doubled quote into one, so "a;""b""" becomes a;"b". A
// field that opens with a quote but does not close with one loses only its first character.
QString Unquoted(const QString &field)
{
    if (!field.startsWith(kQuote))
        return field;
    QString inner = field.mid(1);
    if (inner.endsWith(kQuote))
        inner.chop(1);
    return inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

} // namespace

QStringList PlaylistHeader()
{
    return {QStringLiteral("Wait"), QStringLiteral("Ins"), QStringLiteral("P1"),
            QStringLiteral("P2"),   QStringLiteral("P3"),  QStringLiteral("Data")};
}

QStringList SplitPlaylistLine(const QString &line)
{
    QStringList fields;
    bool quoted = false;
    qsizetype start = 0;
    // Every quote flips the quoted state, so a doubled quote flips it twice and leaves it as it
    // was. For example, "a;b";c splits into a;b and c.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == kQuote) {
            quoted = !quoted;
        } else if (c == kSeparator && !quoted) {
            fields << Unquoted(line.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last field is always added, so an empty line gives one empty cell and "a;" gives "a" and
    // "".
    fields << Unquoted(line.mid(start));
    return fields;
}

QString JoinPlaylistLine(const QStringList &cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &cell : cells) {
        if (cell.contains(kSeparator)) {
            QString doubled = cell;
            doubled.replace(kQuote, QStringLiteral("\"\""));
            out << kQuote + doubled + kQuote;
        } else {
            out << cell;
        }
    }
    return out.join(kSeparator);
}

QList<QStringList> ReadPlaylist(const QByteArray &bytes)
{
    const QString text = Cp1252ToString(bytes);
    QList<QStringList> rows;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            rows << SplitPlaylistLine(text.mid(start, i - start));
            // A CR followed by an LF counts as a single line break. A CR alone or an LF alone each
            // ends a row. Two LFs in a row give an empty row between them.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // When the text ends with a line break, start equals the size here, so no extra empty row is
    // added.
    if (start < text.size())
        rows << SplitPlaylistLine(text.mid(start));
    return rows;
}

QByteArray WritePlaylist(const QList<QStringList> &rows)
{
    QByteArray out;
    for (const QStringList &row : rows)
        out += StringToCp1252(JoinPlaylistLine(row)) + "\r\n";
    return out;
}

QList<QStringList> ShapePlaylist(QList<QStringList> rows, int rowCount, int columns)
{
    // The width starts at `columns` and grows to the longest row, capped at kPlaylistMaxColumns.
    // For example, rows of at most 8 cells with the defaults give 50 rows of 8 cells each.
    int width = columns;
    for (const QStringList &row : rows)
        width = std::max(width, int(std::min<qsizetype>(row.size(), kPlaylistMaxColumns)));
    if (rows.size() > rowCount)
        rows.resize(rowCount);
    while (rows.size() < rowCount)
        rows.append(QStringList());
    for (QStringList &row : rows) {
        if (row.size() > width)
            row.resize(width);
        while (row.size() < width)
            row << QString();
    }
    const QStringList header = PlaylistHeader();
    // This writes rows[0][0..5], so it relies on rowCount being at least 1 and the width being at
    // least 6, the size of the header.
    for (int c = 0; c < header.size(); ++c)
        rows[0][c] = header.at(c);
    return rows;
}

} // namespace tools
