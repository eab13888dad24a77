#pragma once
// Card dumps, without the window. The grid's own text form ("save" and "load" of the grid
// window): one line per grid row, headers included, cells joined by ";", a cell holding
// ";" or a double quote written in double quotes with inner quotes doubled, lines ending
// with CR LF. And the forms of a 256-byte card image that the usual card tools read:
//   txt   the grid's text form (17 rows of 17 cells, headers included)
//   csv   a header line "bloc,00,...,0F", then one line per block: its address and 16 bytes
//   bin   the 256 bytes in order
//   eml   one 16-byte block per line in hex
//   json  {"Created", "FileType": "mfcard", "Card": {"UID"}, "blocks": {"0": hex, ...}}
// Pure functions; every reader of outside bytes stays within its input.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cards {

enum class DumpFormat { Text, Csv, Bin, Eml, Json };
// "txt", "csv", "bin", "eml", "json" (any case).
std::optional<DumpFormat> DumpFormatNamed(const QString &name);
// From a file name's suffix; the text form for any other.
DumpFormat DumpFormatOfPath(const QString &path);

// The largest dump file of a format, refused beyond (a card is 256 bytes; the limits leave
// room for the dump of a bigger card, whose first 256 bytes are taken, and for spaces):
//   bin 4 KiB (a 4K card), eml and txt and csv 16 KiB, json 64 KiB.
qsizetype MaxDumpFileSize(DumpFormat format);
// The largest of them.
inline constexpr qsizetype kMaxDumpFileSize = 64 * 1024;

// The grid of an image: 17 x 17 cells, row 0 and column 0 the headers ("$00" to "$0F"),
// data cells two upper-case hex digits.
QList<QStringList> ImageGrid(const QByteArray &image);
// The header texts of the grid: "$" and two hex digits.
QString GridHeader(int index);

// The grid's text form.
QByteArray GridToText(const QList<QStringList> &rows);
// One line split at ";" honouring the quotes; `problem` tells what was wrong (unbalanced
// quotes, text after a closing quote), the line being read as well as it can.
QStringList SplitDumpLine(const QString &line, QString *problem = nullptr);
// A text file as grid rows: one row per line, as many columns as the longest line (at
// least two). `problems` lists what does not make a card grid (quotes, short lines, extra
// fields, cells that are not hex bytes), one French line each, numbered from line 1.
struct GridText {
    QList<QStringList> rows;
    int columns = 2;
    QStringList problems;
};
GridText TextToGrid(const QByteArray &file);

// A 256-byte image in a format.
QByteArray ImageToDump(const QByteArray &image, DumpFormat format);
// A dump file back to its 256 bytes; `error` says in French why it cannot be (nothing is
// taken then), `notes` what was left aside (the blocks of a bigger card).
struct DumpLoad {
    std::optional<QByteArray> image;
    QString error;
    QStringList notes;
};
DumpLoad DumpToImage(const QByteArray &file, DumpFormat format);

} // namespace cards
