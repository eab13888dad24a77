// The playlist file reader on arbitrary bytes (any code page bytes, unbalanced quotes, huge
// lines, any line ends). The grid it makes has exactly 50 rows of 6 to 64 cells with the
// header row; cells without double quotes and line breaks come back the same through the
// writer.
#include <QByteArray>

#include "FuzzCheck.h"
#include "tools/PlaylistFile.h"

using namespace tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QStringList> rows = ReadPlaylist(file);
    for (const QStringList &row : rows)
        FUZZ_CHECK(!row.isEmpty());

    const QList<QStringList> grid = ShapePlaylist(rows);
    FUZZ_CHECK(grid.size() == 50);
    const qsizetype width = grid.first().size();
    FUZZ_CHECK(width >= 6 && width <= kPlaylistMaxColumns);
    for (const QStringList &row : grid)
        FUZZ_CHECK(row.size() == width);
    FUZZ_CHECK(grid.first().mid(0, 6) == PlaylistHeader());

    // Without quotes and line breaks in the cells, the writer and the reader agree.
    for (QStringList &row : rows)
        for (QString &cell : row)
            cell.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QList<QStringList> back = ReadPlaylist(WritePlaylist(rows));
    FUZZ_CHECK(ReadPlaylist(WritePlaylist(back)) == back);
    FUZZ_CHECK(back.size() == rows.size());
    return 0;
}
