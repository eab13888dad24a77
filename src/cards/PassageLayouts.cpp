/*
 * Turns the frames of reader card and barcode events into fields and text. The status picks a
 * layout, and LayoutSize gives the data length that layout needs. DecodePassage reads the
 * identifier, centre, card data, points and locker number at layout-specific offsets, going
 * through helpers that leave a field empty instead of reading past the data. ParseIndexValues and
 * ExpectedIndices read only frames long enough for their layout; PassageSummary turns a decoded
 * passage into its log line.
 */
#include "cards/PassageLayouts.h"

#include <QStringList>

#include "cards/CardData.h"
#include "protocol/Conversions.h"

namespace cards {

namespace {

// Indexed by the last data byte of a status 0x97 frame; a code at or past the table's size has no
// name.
const char *const kTypeCodes[] = {"picotag/MF_orvel", "tagit",     "tagem",  "icode",    "mifare_ul",
                                  "mifare_1k",        "mifare_4k", "hce",    "nfc_tag4", "desfire",
                                  "ntag213",          "ntag215",   "ntag216"};

// Data bytes from..from + count - 1 in hex separated by spaces, when all are there.
QString SeparatedHex(const QByteArray &data, int from, int count)
{
    // For example, from 5 with count 16 needs at least 21 data bytes; otherwise the field stays
    // empty.
    if (from + count > data.size())
        return QString();
    return BytesToSeparatedHex(data.mid(from, count), u' ');
}

// Byte i of the data, when it is there.
std::optional<quint8> Byte(const QByteArray &data, int i)
{
    if (i < 0 || i >= data.size())
        return std::nullopt;
    return quint8(data[i]);
}

} // namespace

Layout LayoutFor(quint8 status)
{
    if (status >= 0x90 && status <= 0x93)
        return Layout::A;
    if (status == 0x94 || status == 0x95 || status == 0x98)
        return Layout::B;
    if (status == 0x97)
        return Layout::C;
    return Layout::None;
}

int LayoutSize(Layout layout)
{
    switch (layout) {
    case Layout::A:
        return 21;
    case Layout::B:
        return 23;
    case Layout::C:
        return 9;
    case Layout::None:
        break;
    }
    return 0;
}

// The high four bits are dropped; for example, the bytes 0x34 0x31 give "4 1 ".
QString BarcodeDigits(const QByteArray &bytes)
{
    QString text;
    for (char b : bytes)
        text += QString::number(quint8(b) & 0x0F) + u' ';
    return text;
}

CardType CardTypeName(const AnswerFrame &frame)
{
    CardType type;
    switch (frame.status()) {
    case 0x90:
        type.name = QStringLiteral("sht");
        break;
    case 0x93:
        type.name = QStringLiteral("tsp");
        break;
    case 0x94:
        type.name = QStringLiteral("ul/cb");
        break;
    case 0x95:
        type.name = QStringLiteral("MF_orvel");
        break;
    case 0x96:
        type.name = QStringLiteral("nfc");
        break;
    case 0x97: {
        const QByteArray data = frame.data();
        if (data.isEmpty()) {
            type.name = QStringLiteral("(unknown)");
            type.invalid = QStringLiteral(" CardType: pas de code de type");
            break;
        }
        // The type code is the last data byte, whatever the frame's length.
        const quint8 code = quint8(data.back());
        if (code == 0x65)
            type.name = QStringLiteral("Bluetooth");
        else if (code == 0x63)
            type.name = QStringLiteral("125kHz");
        else if (code < std::size(kTypeCodes))
            type.name = QString::fromLatin1(kTypeCodes[code]);
        else {
            type.name = QStringLiteral("(unknown)");
            type.invalid = QStringLiteral(" CardType invalide: ") + HexByte(code);
        }
        break;
    }
    default:
        break;
    }
    return type;
}

std::optional<IndexValues> ParseIndexValues(const AnswerFrame &frame)
{
    // (low, high) as data offsets (frame byte - 4).
    static const int pairsA[6][2] = {{5, 20}, {6, 19}, {7, 18}, {8, 17}, {9, 16}, {10, 12}};
    static const int pairsB[6][2] = {{12, 13}, {14, 15}, {16, 17}, {18, 19}, {20, 21}, {22, 11}};
    const Layout layout = LayoutFor(frame.status());
    if (layout != Layout::A && layout != Layout::B)
        return std::nullopt;
    const QByteArray data = frame.data();
    // Layout A needs 21 bytes and B needs 23, which covers the largest offsets in the tables (20
    // and 22).
    if (data.size() < LayoutSize(layout))
        return std::nullopt;
    const auto &pairs = layout == Layout::A ? pairsA : pairsB;
    IndexValues values{};
    for (int i = 0; i < 6; ++i)
        values[i] = quint8(data[pairs[i][0]]) + 256 * quint8(data[pairs[i][1]]);
    return values;
}

QString IndicesText(const std::optional<IndexValues> &values)
{
    if (!values)
        return QStringLiteral("n/a");
    QStringList texts;
    for (int v : *values)
        texts << QString::number(v);
    return texts.join(u' ');
}

std::optional<QByteArray> ExpectedIndices(const AnswerFrame &frame)
{
    const QByteArray data = frame.data();
    if (LayoutFor(frame.status()) != Layout::A || data.size() < LayoutSize(Layout::A))
        return std::nullopt;
    // Data bytes 5 to 10, the first six of layout A's 16 card bytes.
    return data.mid(5, 6);
}

QString LockerText(int number, bool checked)
{
    // For example, 12 with a valid check gives "12", 0 without one gives "libre", and 12 without
    // one gives "12 #chk".
    if (checked)
        return QString::number(number);
    if (number == 0)
        return QStringLiteral("libre");
    return QString::number(number) + QStringLiteral(" #chk");
}

Passage DecodePassage(const AnswerFrame &frame, int pointsShown)
{
    Passage p;
    p.ins = frame.ins();
    p.status = frame.status();
    p.layout = LayoutFor(p.status);
    p.type = CardTypeName(frame);
    const QByteArray data = frame.data();
    // A short frame is still decoded: every field whose bytes are missing stays empty or 0.
    p.complete = data.size() >= LayoutSize(p.layout);

    // Bytes read whatever the layout: the locker marker, its function, the points block.
    p.lockerCard = Byte(data, 11) == quint8(0xCA);
    p.lockerFunction = Byte(data, 14).value_or(0);
    // The check block at 13 needs bytes 13 to 15, so at least 16 bytes.
    if (data.size() >= 16)
        p.pointsBlockValid = CheckedValue(data, 13).has_value();

    const auto barcode = [&] {
        p.barcodeEvent = true;
        p.centre = QStringLiteral("n/a");
        p.data = QStringLiteral("n/a");
        p.barcode = BarcodeDigits(data);
    };
    const auto locker = [&](int at, bool numbered) {
        // The locker block is two number bytes and a check byte. An unnumbered card keeps number
        // 0, which shows as "libre", or as "0" when the check holds.
        const bool whole = at + 3 <= data.size();
        if (numbered && whole)
            p.lockerNumber = quint8(data[at]) * 256 + quint8(data[at + 1]);
        p.lockerText = LockerText(p.lockerNumber, CheckedValue(data, at).has_value());
    };
    switch (p.layout) {
    case Layout::A:
        // In layout A, a barcode event (INS 0x1B) has no identifier. In layout B, the identifier
        // is read before the barcode branch.
        if (p.ins == 0x1B) {
            barcode();
            break;
        }
        p.identifier = SeparatedHex(data, 0, 3);
        if (data.size() >= 5)
            p.centre = CentreText(quint8(data[3]), quint8(data[4]));
        p.data = SeparatedHex(data, 5, 16);
        // Once the points shown reach 65535 they are not taken from the card. A failed check gives
        // 0.
        if (pointsShown < 65535)
            p.points = CheckedValue(data, 13).value_or(0);
        locker(5, p.lockerCard);
        break;
    case Layout::B:
        p.identifier = SeparatedHex(data, 0, 8);
        if (p.ins == 0x1B) {
            barcode();
            break;
        }
        if (data.size() >= 11)
            p.centre = CentreText(quint8(data[9]), quint8(data[10]));
        p.data = SeparatedHex(data, 11, 12);
        if (pointsShown < 65535)
            p.points = CheckedValue(data, 14).value_or(0);
        locker(17, true);
        break;
    case Layout::C:
        p.identifier = SeparatedHex(data, 0, 8);
        p.centre = QStringLiteral("n/a");
        p.data = QStringLiteral("n/a");
        break;
    case Layout::None:
        p.data = QStringLiteral("n/a");
        break;
    }
    p.identifier = p.identifier.trimmed();
    return p;
}

QString PassageSummary(const Passage &passage, const QString &indices)
{
    const QString na = QStringLiteral("n/a");
    // Layout None leaves the centre empty, which differs from "n/a", so it takes this first form
    // with an empty centre. Layout C sets both to "n/a" and gives the identifier line.
    if (passage.centre != na || passage.data != na)
        return QStringLiteral("insertion carte (") + passage.type.name + QStringLiteral(") - centre ") +
               passage.centre + QStringLiteral(" - indices ") + indices;
    // A barcode event has "n/a" for centre and data and a non-empty barcode, so it writes no
    // summary.
    if (passage.barcode.isEmpty())
        return QStringLiteral("insertion carte (") + passage.type.name + QStringLiteral(") - id ") +
               passage.identifier;
    return QString();
}

} // namespace cards
