// Card dumps without the window: the grid's text form with its quoting, every image format
// there and back, and the files that are not card dumps (short lines, extra fields, cells
// that are not hex, unbalanced quotes, truncated binaries, broken JSON).
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cards/CardDump.h"
#include "cards/DumpFiles.h"
#include "cards/TfrmCCGrid.h"
#include "support/Printers.h"

#include <QTemporaryDir>

using namespace cards;

namespace {

// Byte i holds 255 - i, so each of the 256 values appears exactly once: position 0 is FF and
// position 255 is 00. Any byte that a format loses, swaps or shifts therefore changes the
// comparison.
QByteArray Pattern()
{
    QByteArray image(256, '\0');
    for (int i = 0; i < 256; ++i)
        image[i] = char(255 - i);
    return image;
}

// Expected file contents are compared as raw bytes, so the literal is wrapped as a QByteArray
// instead of being compared as a QString.
QByteArray Text(const char *text)
{
    return QByteArray(text);
}

} // namespace

TEST(DumpFormats, GridTextFormQuotesCellsWithSeparatorsOrQuotes)
{
    // The rows cover an empty corner cell, a cell holding the ";" separator and a cell holding
    // quotes. The expected text wraps both of the last two in quotes, doubles the inner quotes and
    // ends every line with CRLF.
    const QList<QStringList> rows{{"", "$00", "a;b"}, {"$00", "say \"hi\"", "FF"}};
    const QByteArray text = GridToText(rows);
    EXPECT_EQ(text, Text(";$00;\"a;b\"\r\n$00;\"say \"\"hi\"\"\";FF\r\n"));
    const GridText back = TextToGrid(text);
    EXPECT_EQ(back.rows, rows);
    // The column count comes back as 3, the width of the rows that were written.
    EXPECT_EQ(back.columns, 3);
}

TEST(DumpFormats, SplitHonoursTheQuotesAndSaysWhatIsWrong)
{
    // Each case gives a line, the fields expected from it and the exact problem text. An empty
    // problem means the line is well formed.
    const struct {
        const char *line;
        QStringList fields;
        const char *problem;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}, ""},
        {"a;;", {"a", "", ""}, ""},
        {"\"x;y\";z", {"x;y", "z"}, ""},
        {"\"a\"\"b\"", {"a\"b"}, ""},
        {"\"open;never closed", {"open;never closed"}, "guillemets non fermés"},
        {"\"a\"b;c", {"ab", "c"}, "texte après des guillemets"},
        {"", {}, ""},
    };
    // An unclosed quote still yields its field up to the end of the line. Text after a closing
    // quote is appended to the field ("ab") and reported. An empty line gives no fields at all.
    for (const auto &c : cases) {
        // A fresh QString per case makes the empty expectations check that the split leaves the
        // problem untouched.
        QString problem;
        EXPECT_EQ(SplitDumpLine(QString::fromUtf8(c.line), &problem), c.fields) << c.line;
        EXPECT_EQ(problem, QString::fromUtf8(c.problem)) << c.line;
    }
}

TEST(DumpFormats, EveryFormatThereAndBack)
{
    const QByteArray image = Pattern();
    // Every format must return the same 256 bytes with no notes, so any conversion that needs a
    // note is a failure here.
    for (DumpFormat f :
         {DumpFormat::Text, DumpFormat::Csv, DumpFormat::Bin, DumpFormat::Eml, DumpFormat::Json}) {
        const DumpLoad load = DumpToImage(ImageToDump(image, f), f);
        ASSERT_TRUE(load.image.has_value()) << int(f) << " " << load.error.toStdString();
        EXPECT_EQ(*load.image, image) << int(f);
        EXPECT_TRUE(load.notes.isEmpty());
    }
    // What the usual tools expect: 256 bytes, one block per line, the JSON of a card dump.
    EXPECT_EQ(ImageToDump(image, DumpFormat::Bin), image);
    const QList<QByteArray> eml = ImageToDump(image, DumpFormat::Eml).split('\n');
    // There are sixteen 32-digit lines, one per block, each ending in a newline. Splitting on '\n'
    // therefore leaves an empty 17th piece. The truncation case below relies on this layout: 33
    // bytes per line, with block 0 on the first line.
    EXPECT_EQ(eml.size(), 17);
    EXPECT_EQ(eml[0], Text("FFFEFDFCFBFAF9F8F7F6F5F4F3F2F1F0"));
    // The UID is the first 8 bytes in hex. Block keys are decimal strings, so "15" is bytes
    // 240..255, which read 0F down to 00.
    const QJsonObject json = QJsonDocument::fromJson(ImageToDump(image, DumpFormat::Json)).object();
    EXPECT_EQ(json["FileType"].toString(), QStringLiteral("mfcard"));
    EXPECT_EQ(json["Card"].toObject()["UID"].toString(), QStringLiteral("FFFEFDFCFBFAF9F8"));
    EXPECT_EQ(json["blocks"].toObject()["15"].toString(), QStringLiteral("0F0E0D0C0B0A09080706050403020100"));
    const QList<QByteArray> csv = ImageToDump(image, DumpFormat::Csv).split('\n');
    EXPECT_EQ(csv[0], Text("bloc,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F\r"));
    EXPECT_TRUE(csv[2].startsWith("10,EF,EE"));
    // The text form is the grid with its headers.
    const GridText grid = TextToGrid(ImageToDump(image, DumpFormat::Text));
    EXPECT_TRUE(grid.problems.isEmpty());
    EXPECT_EQ(grid.rows[0][1], QStringLiteral("$00"));
    EXPECT_EQ(grid.rows[16][0], QStringLiteral("$0F"));
    EXPECT_EQ(grid.rows[16][16], QStringLiteral("00"));
}

TEST(DumpFormats, FilesThatAreNotCardDumps)
{
    // Each broken file starts from a valid text dump with exactly one line changed. Reported line
    // numbers are 1-based, so lines[3] is reported as "ligne 4".
    QByteArray text = ImageToDump(Pattern(), DumpFormat::Text);
    QList<QByteArray> lines = text.split('\n');
    const auto join = [](QList<QByteArray> l) { return l.join('\n'); };

    QList<QByteArray> shortLine = lines;
    shortLine[3] = "$02;00;01\r";
    QList<QByteArray> extra = lines;
    // trimmed() drops the "\r" before the extra field is added, so the changed line still ends in
    // exactly one CR.
    extra[5] = extra[5].trimmed() + ";00\r";
    QList<QByteArray> notHex = lines;
    // lines[2] is block 1, whose first byte is EF. Its label "$01" takes column 1, so the error
    // names column 2.
    notHex[2] = notHex[2].replace("EF", "ZZ");
    QList<QByteArray> quotes = lines;
    quotes[4] = "$03;\"00;01\r";
    const struct {
        DumpFormat format;
        QByteArray file;
        const char *error;
    } cases[] = {
        {DumpFormat::Text, join(shortLine), "ligne 4 : 3 champs au lieu de 17"},
        {DumpFormat::Text, join(extra), "ligne 6 : 18 champs au lieu de 17"},
        {DumpFormat::Text, join(notHex), "ligne 3, colonne 2 : « ZZ » n'est pas un octet hexadécimal"},
        {DumpFormat::Text, join(quotes), "ligne 5 : guillemets non fermés"},
        {DumpFormat::Text, join(lines.mid(0, 10)), "10 lignes au lieu de 17"},
        {DumpFormat::Text, QByteArray(), "0 lignes au lieu de 17"},
        {DumpFormat::Bin, Pattern().left(255), "fichier binaire de 255 octets, 256 attendus"},
        {DumpFormat::Eml, Text("00112233\n"), "ligne 1 : 32 chiffres hexadécimaux attendus"},
        {DumpFormat::Eml, ImageToDump(Pattern(), DumpFormat::Eml).left(33 * 15),
         "15 blocs trouvés, 16 attendus"},
        {DumpFormat::Csv, Text("bloc\n00,01\n"), "ligne 2 : 2 champs au lieu de 17"},
        {DumpFormat::Csv, Text("20,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\n"),
         "ligne 1 : adresse « 20 » au lieu de 00"},
        {DumpFormat::Json, Text("{\"blocks\": {\"0\": \"00\"}"), "JSON invalide"},
        {DumpFormat::Json, Text("{\"blocks\": {\"0\": \"00\"}}"),
         "bloc 0 : 32 chiffres hexadécimaux attendus"},
        {DumpFormat::Json, Text("[1, 2]"), "JSON sans objet « blocks »"},
        {DumpFormat::Bin, QByteArray(kMaxDumpFileSize + 1, '\0'), "trop grand"},
    };
    for (const auto &c : cases) {
        const DumpLoad load = DumpToImage(c.file, c.format);
        EXPECT_FALSE(load.image.has_value()) << c.error;
        // The message may either start with the expected text or contain it. This lets a case give
        // a fragment such as "trop grand" inside a longer message.
        EXPECT_TRUE(load.error.startsWith(QString::fromUtf8(c.error)) ||
                    load.error.contains(QString::fromUtf8(c.error)))
            << load.error.toStdString() << " / " << c.error;
    }

    // A bigger card: its first 256 bytes, and a note.
    const DumpLoad big = DumpToImage(Pattern() + Pattern() + Pattern() + Pattern(), DumpFormat::Bin);
    ASSERT_TRUE(big.image.has_value());
    EXPECT_EQ(*big.image, Pattern());
    EXPECT_EQ(big.notes,
              QStringList{QStringLiteral("fichier de 1024 octets : seuls les 256 premiers sont pris")});
}

TEST(DumpFormats, TheGridTakesAnyFileAndListsItsProblems)
{
    // TextToGrid keeps any text. The widest row sets 4 columns, short rows are padded with empty
    // cells, and the wrong line count is listed as a problem.
    const GridText grid = TextToGrid(Text("a;b;c;d\r\n1\r\n"));
    ASSERT_EQ(grid.rows.size(), 2);
    EXPECT_EQ(grid.columns, 4);
    EXPECT_EQ(grid.rows[1], QStringList({"1", "", "", ""}));
    EXPECT_EQ(grid.problems.first(), QStringLiteral("2 lignes au lieu de 17"));
    // A single field per line still gives two columns.
    EXPECT_EQ(TextToGrid(Text("x\n")).columns, 2);
}

TEST(DumpFormats, FilesAreWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.bin"));
    // WriteDumpFile returns an empty string on success and the error text otherwise.
    EXPECT_TRUE(WriteDumpFile(path, Pattern()).isEmpty());
    QString error;
    // The second argument caps the size: 256 bytes pass under 1024 and are refused under 100.
    EXPECT_EQ(ReadDumpFile(path, 1024, error), std::optional<QByteArray>(Pattern()));
    EXPECT_FALSE(ReadDumpFile(path, 100, error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("trop grand"))) << error.toStdString();
    EXPECT_FALSE(ReadDumpFile(dir.filePath(QStringLiteral("none")), 1024, error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("impossible de lire"))) << error.toStdString();
    // Both a missing folder and an empty path must produce a write error.
    EXPECT_FALSE(WriteDumpFile(dir.filePath(QStringLiteral("no/such/folder/dump.txt")), Pattern()).isEmpty());
    EXPECT_FALSE(WriteDumpFile(QString(), Pattern()).isEmpty());
}

TEST(CardGridModel, FillsHeadersAndBlocks)
{
    TfrmCCGrid g;
    // Row 0 and column 0 carry the "$0x" headers, the corner is empty, and data cells start as
    // "0".
    EXPECT_EQ(g.sgCardMem.cell(0, 0), QString());
    EXPECT_EQ(g.sgCardMem.cell(0, 16), QStringLiteral("$0F"));
    EXPECT_EQ(g.sgCardMem.cell(16, 0), QStringLiteral("$0F"));
    EXPECT_EQ(g.sgCardMem.cell(5, 5), QStringLiteral("0"));
    // "fill rnd" never draws FF.
    for (int round = 0; round < 20; ++round) {
        g.FillRandom();
        for (int i = 0; i < 256; ++i)
            ASSERT_NE(g.sgCardMem.cell(i / 16 + 1, i % 16 + 1), QStringLiteral("FF"));
    }
    g.Fill(0xFF);
    EXPECT_EQ(g.GridImage(), QByteArray(256, char(0xFF)));
    // Row 1, column 3 is block 0, byte 2. GridImage writes 0 for a cell it cannot parse and lists
    // that byte's index in bad. BlockBytes does the same.
    g.sgCardMem.setCell(1, 3, QStringLiteral("zz"));
    QList<int> bad;
    EXPECT_EQ(g.GridImage(&bad)[2], '\0');
    EXPECT_EQ(bad, QList<int>{2});
    EXPECT_EQ(g.BlockBytes(0)[2], '\0');
    // Every cell of row 4 that is not a header is highlighted, along with row 5, column 4.
    // Neighbouring cells and header column 0 are not.
    EXPECT_TRUE(TfrmCCGrid::Highlighted(4, 1) && TfrmCCGrid::Highlighted(4, 16) &&
                TfrmCCGrid::Highlighted(5, 4));
    EXPECT_FALSE(TfrmCCGrid::Highlighted(5, 5) || TfrmCCGrid::Highlighted(3, 1) ||
                 TfrmCCGrid::Highlighted(4, 0));
}
