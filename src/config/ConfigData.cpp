/*
 * Builds the bytes and texts of the reader's configuration pages, independent of any window. The
 * card type list gives each type its bit, and names are matched to it by stripping blanks and
 * asterisks. Page 0 is kept as hex text and converted to bytes. The strike times are clamped into
 * 16-bit fields, and the LED letters become character codes. The centres text is parsed into a
 * CentresList whose kind tells the writer to write, clear, do nothing or refuse.
 */
#include "config/ConfigData.h"

#include "protocol/ConfigPages.h"
#include "protocol/Conversions.h"
#include "ui/Memo.h"

namespace config {

const QStringList &CardTypeItems()
{
    // The order is the bit order of the card types word. Inserting or moving an item shifts the
    // meaning of every later bit.
    static const QStringList items = {
        QStringLiteral("SLE\t\t"),       QStringLiteral("PICOTAG *"), QStringLiteral("NFC_TAG4\t"),
        QStringLiteral("TAGIT *   "),    QStringLiteral("TAGEM    "), QStringLiteral("ICODE    "),
        QStringLiteral("MIFARE_UL"),     QStringLiteral("MIFARE_1K"), QStringLiteral("MIFARE_4K"),
        QStringLiteral("HCE      "),     QStringLiteral("DESFIRE"),   QStringLiteral("HIDiClass"),
        QStringLiteral("MIFARE_KEY_FF"), QStringLiteral("AMC"),       QStringLiteral("AMC_KORRIGO"),
        QStringLiteral("B_UID"),
    };
    return items;
}

QString CardTypeName(int index)
{
    // value() returns an empty string for an index outside the list, so the name is empty.
    QString name = CardTypeItems().value(index);
    name.remove(QLatin1Char('*'));
    // simplified() turns the tabs into spaces and trims them, and the spaces are then removed.
    // "SLE\t\t" gives "SLE" and "TAGIT *   " gives "TAGIT".
    return name.simplified().remove(QLatin1Char(' '));
}

std::optional<int> FindCardType(const QString &nameOrBit)
{
    const QString wanted = nameOrBit.trimmed();
    bool isNumber = false;
    const int bit = wanted.toInt(&isNumber, 10);
    // A number is taken as a bit and never as a name: "7" gives 7, while "16" or "-1" gives
    // nullopt.
    if (isNumber)
        return bit >= 0 && bit < CardTypeItems().size() ? std::optional<int>(bit) : std::nullopt;
    for (int i = 0; i < CardTypeItems().size(); ++i)
        if (CardTypeName(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

QString ConfigDataText(quint16 cardTypes, quint16 configWord)
{
    const auto hex4 = [](quint16 value) {
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    };
    // For example, cardTypes 0x1234 and configWord 0x00FF give "123400FF0000".
    return hex4(cardTypes) + hex4(configWord) + hex4(0);
}

QByteArray ConfigDataBytes(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(':')).remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    const int size = ConfigPages::kWords.size * 2;
    // The digits are cut or padded to twice the page size. With a six-byte page, "12:34" becomes
    // "123400000000" and gives 12 34 00 00 00 00.
    digits = digits.left(size).leftJustified(size, QLatin1Char('0'));
    QByteArray bytes;
    for (int i = 0; i < size; i += 2)
        bytes.append(char(HexToByte(digits.mid(i, 2))));
    return bytes;
}

QByteArray StrikeTimesPage(int strike1, int strike2)
{
    QByteArray page(ConfigPages::kStrikeTimes.size, '\0');
    // Each time is clamped before the cast, so -5 writes 0 and 70000 writes 65535 instead of
    // wrapping around.
    ConfigPages::PutWord(page, ConfigPages::kStrike1At, quint16(qBound(0, strike1, kMaxStrikeSeconds)));
    ConfigPages::PutWord(page, ConfigPages::kStrike2At, quint16(qBound(0, strike2, kMaxStrikeSeconds)));
    return page;
}

std::optional<QByteArray> LedCodes(const QString &text)
{
    const QString letters = text.toUpper();
    if (letters.size() < ConfigPages::kLedCount)
        return std::nullopt;
    QByteArray codes;
    for (int i = 0; i < ConfigPages::kLedCount; ++i) {
        const char16_t c = letters.at(i).unicode();
        // A character at or above U+0100 is sent as '?'. For example, "rvb" gives the codes 0x52
        // 0x56 0x42.
        codes.append(c < 0x100 ? char(c) : '?');
    }
    return codes;
}

quint8 EncodeStrikeTime(int value, bool minutes)
{
    value = qMax(0, value);
    int encoded;
    // In minutes, 5 gives 133 and 200 gives 200 / 60 + 128 = 131.
    if (minutes)
        encoded = value < 128 ? value + 128 : value / 60 + 128;
    else
        encoded = value < 128 ? value : value / 60 + 128;
    // 9000 s gives 150 + 128 = 278, which is capped to 0xFF.
    return quint8(qMin(encoded, 0xFF));
}

CentresList ParseCentres(const QString &text)
{
    CentresList list;
    list.trimmed = text.trimmed();
    // The "FFFF" test comes before any line check, so "FFFF" followed by anything means clear.
    if (list.trimmed.startsWith(QLatin1String("FFFF"))) {
        list.kind = CentresList::Kind::Clear;
        return list;
    }
    const QStringList lines = ui::Memo::splitLines(list.trimmed);
    if (list.trimmed.isEmpty() || lines.isEmpty())
        return list;
    for (const QString &line : lines)
        list.characters += int(line.size());
    // The count covers every line, even the ones skipped later. For example, "12" and "345678"
    // total 8 characters and pass, but neither line is four long, so the kind ends as Empty.
    if (list.characters % 4 != 0) {
        list.kind = CentresList::Kind::BadCount;
        return list;
    }
    for (const QString &line : lines) {
        if (line.size() != 4)
            continue;
        // Each four-character line gives two bytes in order: "0A1B" gives 0x0A 0x1B.
        list.data.append(char(HexToByte(line.left(2)))).append(char(HexToByte(line.right(2))));
        ++list.centres;
    }
    if (list.centres > kMaxCentres) {
        list.kind = CentresList::Kind::TooMany;
        // With 128 centres or more the data is dropped, so nothing partial can be written.
        list.data.clear();
        return list;
    }
    list.kind = list.data.isEmpty() ? CentresList::Kind::Empty : CentresList::Kind::Write;
    return list;
}

} // namespace config
