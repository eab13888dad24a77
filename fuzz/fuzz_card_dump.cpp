// The card dump loaders on arbitrary files: the grid's text form (lines split at ";" with
// quotes) and the image formats txt, csv, bin, eml and json. A loaded image is 256 bytes and
// comes back the same through its own format; the grid rows are as wide as the grid and come
// back the same through the text form.
//
// Input: byte 0 chooses the format (its value modulo 5), the rest is the file.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "cards/CardDump.h"

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const DumpFormat formats[] = {DumpFormat::Text, DumpFormat::Csv, DumpFormat::Bin, DumpFormat::Eml,
                                         DumpFormat::Json};
    const DumpFormat format = formats[data[0] % 5];
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const DumpLoad load = DumpToImage(file, format);
    FUZZ_CHECK(load.image.has_value() == load.error.isEmpty());
    if (load.image) {
        FUZZ_CHECK(load.image->size() == 256);
        const DumpLoad again = DumpToImage(ImageToDump(*load.image, format), format);
        FUZZ_CHECK(again.image == load.image);
    }

    const GridText grid = TextToGrid(file);
    FUZZ_CHECK(grid.columns >= 2);
    for (const QStringList &row : grid.rows)
        FUZZ_CHECK(row.size() == grid.columns);
    if (const QByteArray text = GridToText(grid.rows); text.size() <= MaxDumpFileSize(DumpFormat::Text)) {
        const GridText back = TextToGrid(text);
        FUZZ_CHECK(back.rows == grid.rows);
    }
    QString problem;
    SplitDumpLine(QString::fromUtf8(file.left(4096)), &problem);
    return 0;
}
