/*
 * Turns a 256-byte card image into a dump file in one of five formats (a semicolon text grid, CSV,
 * raw binary, lines of 32 hex digits, JSON with a "blocks" object) and reads such files back.
 * DumpToImage applies the format's size limit, then hands the bytes to one From* parser, which
 * returns a DumpLoad holding either the image, with notes about ignored extra data, or an error.
 * ImageToDump cuts or pads the image before writing; GridToText and SplitDumpLine share one
 * quoting rule, so the grid written from ImageGrid is split back into the same cells by
 * TextToGrid.
 */
#include "cards/CardDump.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "cards/CardData.h"
#include "protocol/Conversions.h"

namespace cards {

namespace {

// One header row or column plus 16 data cells.
constexpr int kGridSize = 17;
constexpr int kBlocks = kCardSize / 16;
// Problems listed one by one before the rest is counted.
constexpr int kListedProblems = 20;

// Turns CRLF and lone CR into LF and drops a single trailing empty line, so a final newline adds
// no line; blank lines inside remain.
QStringList FileLines(const QByteArray &file)
{
    QString text = QString::fromUtf8(file);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Exactly 32 hex digits as 16 bytes.
std::optional<QByteArray> HexBlock(const QString &text)
{
    // Every character is checked first because QByteArray::fromHex skips invalid characters
    // without an error.
    if (text.size() != 32)
        return std::nullopt;
    for (QChar c : text)
        if (!IsHexDigit(c))
            return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

QString Quoted(const QString &text)
{
    // The cell is cut to 20 characters so one long field does not fill the message.
    return QStringLiteral("« %1 »").arg(text.left(20));
}

QString CellProblem(int line, int column, const QString &cell)
{
    // Line and column are 1-based and count the header column, as they appear in the file.
    return QStringLiteral("ligne %1, colonne %2 : %3 n'est pas un octet hexadécimal")
        .arg(line)
        .arg(column)
        .arg(Quoted(cell));
}

QString TooBig(qsizetype size, qsizetype limit)
{
    return QStringLiteral("fichier de %1 octets, trop grand pour une carte (%2 au plus)")
        .arg(size)
        .arg(limit);
}

DumpLoad Failure(const QString &error)
{
    DumpLoad load;
    load.error = error;
    return load;
}

DumpLoad FromText(const QByteArray &file)
{
    const GridText grid = TextToGrid(file);
    // The first problem is the error; the count of the others follows it.
    if (!grid.problems.isEmpty()) {
        QString error = grid.problems.first();
        if (grid.problems.size() > 1)
            error += QStringLiteral(" (et %1 autre(s) problème(s))").arg(grid.problems.size() - 1);
        return Failure(error);
    }
    QByteArray image(kCardSize, '\0');
    // Reached only when TextToGrid found no problem, so there are 17 lines of 17 fields and every
    // data cell parses. Byte i sits in row i/16+1, column i%16+1: 0x25 is row 3, column 6.
    for (int i = 0; i < kCardSize; ++i)
        image[i] = char(*CellByte(grid.rows[i / 16 + 1][i % 16 + 1]));
    DumpLoad load;
    load.image = image;
    return load;
}

DumpLoad FromCsv(const QByteArray &file)
{
    QStringList lines = FileLines(file);
    int first = 0;
    // A first line starting with "bloc", in any case, is the header and is skipped.
    if (!lines.isEmpty() && lines.first().trimmed().startsWith(QStringLiteral("bloc"), Qt::CaseInsensitive))
        first = 1;
    QByteArray image;
    int block = 0;
    for (int l = first; l < lines.size(); ++l) {
        const QString line = lines[l].trimmed();
        if (line.isEmpty())
            continue;
        // A 17th nonblank data line fails at once, before its fields are read.
        if (block == kBlocks)
            return Failure(QStringLiteral("ligne %1 : plus de %2 blocs").arg(l + 1).arg(kBlocks));
        // Each line picks its own separator: ";" when it has one, "," otherwise.
        const QStringList fields = line.split(line.contains(u';') ? u';' : u',');
        if (fields.size() != kGridSize)
            return Failure(QStringLiteral("ligne %1 : %2 champs au lieu de %3")
                               .arg(l + 1)
                               .arg(fields.size())
                               .arg(kGridSize));
        const auto address = CellByte(fields[0]);
        // The first field must be the block's address, e.g. 20 or $20 on the third data line;
        // blank lines do not shift the count.
        if (!address || *address != block * 16)
            return Failure(QStringLiteral("ligne %1 : adresse %2 au lieu de %3")
                               .arg(l + 1)
                               .arg(Quoted(fields[0].trimmed()), HexByte(block * 16)));
        for (int c = 1; c < kGridSize; ++c) {
            const auto byte = CellByte(fields[c]);
            if (!byte)
                return Failure(CellProblem(l + 1, c + 1, fields[c].trimmed()));
            image.append(char(*byte));
        }
        ++block;
    }
    // Fewer than 16 blocks fail only after the whole file has been read.
    if (block != kBlocks)
        return Failure(QStringLiteral("%1 blocs trouvés, %2 attendus").arg(block).arg(kBlocks));
    DumpLoad load;
    load.image = image;
    return load;
}

DumpLoad FromBin(const QByteArray &file)
{
    // A short file fails; a longer one, up to the 4 KiB limit, gives its first 256 bytes and a
    // note.
    if (file.size() < kCardSize)
        return Failure(
            QStringLiteral("fichier binaire de %1 octets, %2 attendus").arg(file.size()).arg(kCardSize));
    DumpLoad load;
    load.image = file.left(kCardSize);
    if (file.size() > kCardSize)
        load.notes << QStringLiteral("fichier de %1 octets : seuls les %2 premiers sont pris")
                          .arg(file.size())
                          .arg(kCardSize);
    return load;
}

DumpLoad FromEml(const QByteArray &file)
{
    const QStringList lines = FileLines(file);
    QByteArray image;
    int blocks = 0;
    for (int l = 0; l < lines.size(); ++l) {
        const QString line = lines[l].trimmed();
        if (line.isEmpty())
            continue;
        const auto bytes = HexBlock(line);
        if (!bytes)
            return Failure(QStringLiteral("ligne %1 : 32 chiffres hexadécimaux attendus").arg(l + 1));
        // Every nonblank line is checked, even past the sixteenth, but only the first 16 enter the
        // image.
        if (blocks++ < kBlocks)
            image += *bytes;
    }
    if (blocks < kBlocks)
        return Failure(QStringLiteral("%1 blocs trouvés, %2 attendus").arg(blocks).arg(kBlocks));
    DumpLoad load;
    load.image = image;
    if (blocks > kBlocks)
        load.notes << QStringLiteral("%1 blocs : seuls les %2 premiers sont pris").arg(blocks).arg(kBlocks);
    return load;
}

DumpLoad FromJson(const QByteArray &file)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure(QStringLiteral("JSON invalide : ") + parseError.errorString());
    // Other members of the root are ignored; "blocks" needs the keys "0" to "15", each a string of
    // 32 hex digits.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("blocks")).isObject())
        return Failure(QStringLiteral("JSON sans objet « blocks »"));
    const QJsonObject blocks = doc.object().value(QStringLiteral("blocks")).toObject();
    QByteArray image;
    for (int b = 0; b < kBlocks; ++b) {
        const QJsonValue value = blocks.value(QString::number(b));
        if (!value.isString())
            return Failure(QStringLiteral("bloc %1 absent").arg(b));
        const auto bytes = HexBlock(value.toString());
        if (!bytes)
            return Failure(QStringLiteral("bloc %1 : 32 chiffres hexadécimaux attendus").arg(b));
        image += *bytes;
    }
    DumpLoad load;
    load.image = image;
    // The note counts every key of "blocks" beyond 16, numeric or not.
    if (blocks.size() > kBlocks)
        load.notes
            << QStringLiteral("%1 blocs : seuls les %2 premiers sont pris").arg(blocks.size()).arg(kBlocks);
    return load;
}

} // namespace

std::optional<DumpFormat> DumpFormatNamed(const QString &name)
{
    // Case-insensitive: "TXT" and "txt" both give Text; any other name gives nothing.
    const QString n = name.toLower();
    if (n == u"txt")
        return DumpFormat::Text;
    if (n == u"csv")
        return DumpFormat::Csv;
    if (n == u"bin")
        return DumpFormat::Bin;
    if (n == u"eml")
        return DumpFormat::Eml;
    if (n == u"json")
        return DumpFormat::Json;
    return std::nullopt;
}

qsizetype MaxDumpFileSize(DumpFormat format)
{
    // Binary dumps may reach 4 KiB, JSON kMaxDumpFileSize, and text, CSV and eml 16 KiB.
    switch (format) {
    case DumpFormat::Bin:
        return 4 * 1024;
    case DumpFormat::Json:
        return kMaxDumpFileSize;
    case DumpFormat::Text:
    case DumpFormat::Csv:
    case DumpFormat::Eml:
        break;
    }
    return 16 * 1024;
}

DumpFormat DumpFormatOfPath(const QString &path)
{
    // An unknown suffix, or none, falls back to Text: "card.Json" is Json, "card.dump" is Text.
    return DumpFormatNamed(QFileInfo(path).suffix()).value_or(DumpFormat::Text);
}

QString GridHeader(int index)
{
    return u'$' + HexByte(index);
}

QList<QStringList> ImageGrid(const QByteArray &image)
{
    QList<QStringList> rows;
    // The corner cell is empty and the header holds $00 to $0F.
    QStringList header{QString()};
    for (int c = 0; c < 16; ++c)
        header << GridHeader(c);
    rows << header;
    for (int r = 0; r < 16; ++r) {
        // Rows are labelled by row index, not address: the third data row reads $02 though it
        // holds 0x20 to 0x2F. Bytes past the image's end show as 00.
        QStringList row{GridHeader(r)};
        for (int c = 0; c < 16; ++c) {
            const int at = r * 16 + c;
            row << HexByte(at < image.size() ? quint8(image[at]) : 0);
        }
        rows << row;
    }
    return rows;
}

QByteArray GridToText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (QString cell : row) {
            // One stored line per grid row: a line break inside a cell becomes a blank.
            cell.replace(u'\r', u' ').replace(u'\n', u' ');
            // A cell with ";" or a quote is wrapped in quotes with inner quotes doubled, which
            // SplitDumpLine undoes; lines end in CRLF and the text is stored as UTF-8.
            if (cell.contains(u';') || cell.contains(u'"'))
                cell = u'"' + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << cell;
        }
        text += cells.join(u';') + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QStringList SplitDumpLine(const QString &line, QString *problem)
{
    QStringList fields;
    // An empty line has no fields, not one empty field.
    if (line.isEmpty())
        return fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    for (;;) {
        QString cell;
        // Quotes count only at the start of a cell: "a;b";c gives a;b and c, while a quote later
        // in a cell is kept as text.
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            // An unclosed quote keeps the rest of the line as the last field; only a line's first
            // problem is kept.
            if (!closed) {
                if (problem && problem->isEmpty())
                    *problem = QStringLiteral("guillemets non fermés");
                fields << cell;
                return fields;
            }
            // Text after the closing quote still joins the same cell: "ab"c;d gives abc and d,
            // with the problem noted.
            if (i < n && line[i] != u';' && problem && problem->isEmpty())
                *problem = QStringLiteral("texte après des guillemets");
        }
        while (i < n && line[i] != u';')
            cell += line[i++];
        fields << cell;
        if (i >= n)
            return fields;
        ++i; // the ";"
        // A trailing ";" adds one more empty field: "a;" gives a and an empty cell.
        if (i == n) {
            fields << QString();
            return fields;
        }
    }
}

GridText TextToGrid(const QByteArray &file)
{
    GridText grid;
    // The size limit is applied here too, since TextToGrid is also called outside DumpToImage's
    // check.
    if (file.size() > MaxDumpFileSize(DumpFormat::Text)) {
        grid.problems << TooBig(file.size(), MaxDumpFileSize(DumpFormat::Text));
        return grid;
    }
    QStringList listed;
    int unlisted = 0;
    // After 20 listed problems the rest are only counted, reported as one last line.
    const auto note = [&](const QString &problem) {
        if (listed.size() < kListedProblems)
            listed << problem;
        else
            ++unlisted;
    };
    const QStringList lines = FileLines(file);
    if (lines.size() != kGridSize)
        note(QStringLiteral("%1 lignes au lieu de %2").arg(lines.size()).arg(kGridSize));
    for (int l = 0; l < lines.size(); ++l) {
        QString problem;
        const QStringList cells = SplitDumpLine(lines[l], &problem);
        if (!problem.isEmpty())
            note(QStringLiteral("ligne %1 : %2").arg(l + 1).arg(problem));
        else if (cells.size() != kGridSize)
            note(QStringLiteral("ligne %1 : %2 champs au lieu de %3")
                     .arg(l + 1)
                     .arg(cells.size())
                     .arg(kGridSize));
        if (l >= 1 && l < kGridSize)
            for (int c = 1; c < std::min<qsizetype>(cells.size(), kGridSize); ++c)
                if (!CellByte(cells[c]))
                    note(CellProblem(l + 1, c + 1, cells[c]));
        grid.columns = std::max(grid.columns, int(cells.size()));
        grid.rows << cells;
    }
    // Short rows are padded with empty cells to the widest row, so the grid comes back rectangular
    // even with problems.
    for (QStringList &row : grid.rows)
        row.resize(grid.columns);
    grid.problems = listed;
    if (unlisted > 0)
        grid.problems << QStringLiteral("... et %1 autre(s) problème(s)").arg(unlisted);
    return grid;
}

QByteArray ImageToDump(const QByteArray &image, DumpFormat format)
{
    // A short image is zero-padded and a long one cut to 256 bytes before any format is written.
    const QByteArray card = image.left(kCardSize).leftJustified(kCardSize, '\0');
    switch (format) {
    case DumpFormat::Text:
        return GridToText(ImageGrid(card));
    case DumpFormat::Csv: {
        // The CSV header starts with "bloc", which FromCsv skips; each row is the address and 16
        // bytes, comma-separated.
        QString text = QStringLiteral("bloc");
        for (int c = 0; c < 16; ++c)
            text += u',' + HexByte(c);
        text += QStringLiteral("\r\n");
        for (int b = 0; b < kBlocks; ++b) {
            text += HexByte(b * 16);
            for (int c = 0; c < 16; ++c)
                text += u',' + HexByte(quint8(card[b * 16 + c]));
            text += QStringLiteral("\r\n");
        }
        return text.toLatin1();
    }
    case DumpFormat::Bin:
        return card;
    case DumpFormat::Eml: {
        QByteArray text;
        for (int b = 0; b < kBlocks; ++b)
            text += card.mid(b * 16, 16).toHex().toUpper() + '\n';
        return text;
    }
    case DumpFormat::Json: {
        QJsonObject blocks;
        for (int b = 0; b < kBlocks; ++b)
            blocks.insert(QString::number(b), QString::fromLatin1(card.mid(b * 16, 16).toHex().toUpper()));
        QJsonObject root;
        // The UID is the first 8 bytes, the serial number; blocks are keyed "0" to "15" as
        // FromJson expects.
        root.insert(QStringLiteral("Created"), QStringLiteral("readerdesk"));
        root.insert(QStringLiteral("FileType"), QStringLiteral("mfcard"));
        root.insert(QStringLiteral("Card"),
                    QJsonObject{{QStringLiteral("UID"),
                                 QString::fromLatin1(card.left(kSerialSize).toHex().toUpper())}});
        root.insert(QStringLiteral("blocks"), blocks);
        return QJsonDocument(root).toJson(QJsonDocument::Indented);
    }
    }
    // Only reached with a value outside the enum, giving an empty dump.
    return {};
}

DumpLoad DumpToImage(const QByteArray &file, DumpFormat format)
{
    // The limit is checked before parsing, so an oversize file fails whatever it holds.
    if (file.size() > MaxDumpFileSize(format))
        return Failure(TooBig(file.size(), MaxDumpFileSize(format)));
    switch (format) {
    case DumpFormat::Text:
        return FromText(file);
    case DumpFormat::Csv:
        return FromCsv(file);
    case DumpFormat::Bin:
        return FromBin(file);
    case DumpFormat::Eml:
        return FromEml(file);
    case DumpFormat::Json:
        return FromJson(file);
    }
    return Failure(QStringLiteral("format inconnu"));
}

} // namespace cards
