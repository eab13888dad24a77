/*
 * Builds and checks the byte layouts of a card: one's-complement check bytes, 3-byte checked
 * values, centre-code bytes, the client and administrator blocks, and grid cells read as bytes.
 * The builders reuse CheckByte and CentreBytes, and nothing here keeps state.
 */
#include "cards/CardData.h"

#include "protocol/Conversions.h"

namespace cards {

// The sum wraps modulo 256 before the complement; an empty array gives 0xFF.
quint8 CheckByte(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    return quint8(~sum);
}

// The cast wraps the sum first: FF and 02 sum to 0x101, kept as 01, giving FE.
quint8 CheckByte(quint8 high, quint8 low)
{
    return quint8(~quint8(high + low));
}

QByteArray CheckedBlock(int value)
{
    // Only the low 16 bits count: 70000 (0x11170) gives 11 70 7E.
    const quint8 high = quint8(value >> 8), low = quint8(value);
    QByteArray block;
    block.append(char(high)).append(char(low)).append(char(CheckByte(high, low)));
    return block;
}

std::optional<int> CheckedValue(const QByteArray &bytes, int at)
{
    // The whole 3-byte block must lie inside the array; a negative offset fails too.
    if (at < 0 || at + 3 > bytes.size())
        return std::nullopt;
    const quint8 high = quint8(bytes[at]), low = quint8(bytes[at + 1]);
    if (quint8(bytes[at + 2]) != CheckByte(high, low))
        return std::nullopt;
    return high * 256 + low;
}

bool ValidCentreCode(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QByteArray CentreBytes(const QString &code)
{
    QByteArray bytes;
    bytes.append(char(HexToByte(code.mid(0, 2)))).append(char(HexToByte(code.mid(2, 2))));
    return bytes;
}

QString CentreText(quint8 first, quint8 second)
{
    return HexByte(first) + HexByte(second);
}

QByteArray PointsRecord(int points)
{
    return CheckedBlock(points);
}

QByteArray AccessBlock(const QString &accessName, const QDateTime &endDate, int visits)
{
    QByteArray block = Pack6Bit(accessName.left(kAccessNameLength).leftJustified(kAccessNameLength, u' '));
    const quint32 packed = EncodePackedDateTime(endDate);
    // The low 24 bits of the packed date go most significant first; visits keep their low 8 bits,
    // so 300 is stored as 44.
    block.append(char(packed >> 16)).append(char(packed >> 8)).append(char(packed));
    block.append('\0').append(char(quint8(visits)));
    return block;
}

QByteArray NameBlock(const QString &name)
{
    return Pack6Bit(name.left(kNameLength).leftJustified(kNameLength, QChar(0)));
}

QByteArray AdminBlock(const QString &code, const QString &caption)
{
    QByteArray codeBytes = CentreBytes(code);
    codeBytes.append(char(CheckByte(codeBytes)));
    QByteArray block = codeBytes + codeBytes;
    // Characters outside Latin-1 become "?" in toLatin1, before the cut to 7.
    block += caption.toUpper().toLatin1().left(7).leftJustified(7, ' ');
    block.append('1').append(char(0xFF)).append(char(0xFF));
    return block;
}

QByteArray EncodedBlock(const QString &centre)
{
    QByteArray block(1, char(0xB1));
    block += CentreBytes(centre);
    block += QByteArray(12, '\0');
    // The check byte covers the first 15 bytes and becomes the 16th.
    block.append(char(CheckByte(block)));
    return block;
}

// At most two hex digits, so the value never passes 255: "$ff" gives 255, " 7 " gives 7, "$" alone
// and "100" give nothing. The ASCII test refuses other scripts' digits, which isDigit would
// accept.
std::optional<quint8> CellByte(const QString &cell)
{
    QString text = cell.trimmed();
    if (text.startsWith(u'$'))
        text.remove(0, 1);
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    quint8 value = 0;
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        const int letter = int(QStringLiteral("ABCDEF").indexOf(c.toUpper()));
        const int digit = c.isDigit() ? c.digitValue() : letter < 0 ? -1 : 10 + letter;
        if (digit < 0)
            return std::nullopt;
        value = quint8(value * 16 + digit);
    }
    return value;
}

} // namespace cards
