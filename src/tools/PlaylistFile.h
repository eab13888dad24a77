#pragma once
// The playlist file: one line per grid row, cells separated by ";", lines ending with CR LF,
// text in the Windows ANSI code page. A cell holding ";" is written in double quotes with
// its double quotes doubled; other cells are written as they are.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/UserFiles.h"

namespace tools {

// A playlist file is refused beyond this: a few thousand rows of some sixty bytes (the grid
// keeps fifty).
inline constexpr FileLimit kPlaylistLimit{256 * 1024, "d'une liste de commandes"};

// The six column titles of the grid's header row.
QStringList PlaylistHeader();

// One line as read: every double quote toggles the quoted state, ";" separates only
// outside quotes, and a field that starts with a double quote loses its outer quotes and
// has its doubled quotes made single.
QStringList SplitPlaylistLine(const QString &line);
QString JoinPlaylistLine(const QStringList &cells);

// The rows of a file (lines end with CR LF, LF or CR; a last line break ends no row).
QList<QStringList> ReadPlaylist(const QByteArray &bytes);
// The file text of the rows, every line ended by CR LF.
QByteArray WritePlaylist(const QList<QStringList> &rows);

// The widest grid a file makes: cells beyond are dropped (a line of a million ";" would
// otherwise make a million columns).
constexpr int kPlaylistMaxColumns = 64;

// The grid's rows after a load: exactly `rowCount` rows of at least `columns` cells and as
// many as the longest line (at most kPlaylistMaxColumns); lines beyond are dropped, missing
// rows are empty, the header cells rewritten.
QList<QStringList> ShapePlaylist(QList<QStringList> rows, int rowCount = 50, int columns = 6);

} // namespace tools
