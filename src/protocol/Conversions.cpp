/*
 * Converts byte strings to and from their hex texts, packs text into 6-bit groups, packs a date
 * and time into one word, and reads octets from dotted addresses. The four hex formatters all go
 * through hexWithPrefix, which copies digit pairs from a table built at compile time.
 * ColonHexToBytes and HexToByte share the case-insensitive digit rule. The QString form of
 * Pack6Bit converts to Windows-1252 and then calls the byte form, which upper-cases through
 * cp1252Upper. IpToColonHex calls IpOctet once per octet and formats the four bytes with
 * BytesToColonHex. No function keeps state between calls.
 */
#include "protocol/Conversions.h"

#include <QDate>
#include <QTime>

#include <cstring>

#include "protocol/Text.h"

namespace {

// Indexed only by a nibble (0 to 15); the trailing NUL is never read.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Digit value of an upper-case hex character; anything else counts 0.
inline int upperDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Returning 0 rather than failing is what makes invalid characters count as digit 0 in
    // HexToByte and HexToInt.
    return 0;
}

// Case-insensitive digit value (the text is upper-cased first; only ASCII a-f can become
// hex digits that way).
inline int anyCaseDigit(char16_t c)
{
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return upperDigit(c);
}

inline bool isDecimal(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isUpperHex(char16_t c)
{
    return isDecimal(c) || (c >= u'A' && c <= u'F');
}

// The two upper-case hex digits of every byte value, ready to copy.
struct HexPairs {
    char16_t digits[256][2];
    // Runs at compile time: for byte 0xA9, 0xA9 >> 4 = 10 gives 'A' and 0xA9 & 0x0F = 9 gives '9'.
    constexpr HexPairs() : digits()
    {
        for (int b = 0; b < 256; ++b) {
            digits[b][0] = char16_t(kHexDigits[b >> 4]);
            digits[b][1] = char16_t(kHexDigits[b & 0x0F]);
        }
    }
};
constexpr HexPairs kHexPairs;

// Output length is the lead plus 3 characters per byte with the prefix, or 2 without: lead ">> "
// and two bytes give 3 + 6 = 9. Every slot is written exactly once, which is why the string can
// start uninitialised. Without the prefix the `prefix` argument is ignored.
QString hexWithPrefix(const QByteArray &bytes, QChar prefix, bool withPrefix, QStringView lead = {})
{
    // Written through a pointer, in one piece with its lead: the frame logs turn every frame
    // into a line of text.
    QString out(lead.size() + bytes.size() * (withPrefix ? 3 : 2), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    if (!lead.isEmpty())
        std::memcpy(o, lead.utf16(), size_t(lead.size()) * sizeof(char16_t));
    o += lead.size();
    const char16_t separator = prefix.unicode();
    for (char c : bytes) {
        if (withPrefix)
            *o++ = separator;
        // The cast to quint8 is needed because char may be signed: 0xA9 would otherwise be a
        // negative index.
        std::memcpy(o, kHexPairs.digits[static_cast<quint8>(c)], sizeof(kHexPairs.digits[0]));
        o += 2;
    }
    return out;
}

// Upper case in Windows-1252: a-z, the accented small letters 0xE0-0xFE (but 0xF7, the
// division sign), and the four small letters of 0x80-0x9F that have capitals there.
quint8 cp1252Upper(quint8 c)
{
    if (c >= 'a' && c <= 'z')
        return quint8(c - 0x20);
    // The shift by 0x20 maps, for example, 0xE9 to 0xC9.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return quint8(c - 0x20);
    switch (c) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return c;
    }
}

// Strict decimal integer: optional sign, at least one digit, within 32-bit signed range.
bool parseDecimal(QStringView text, qint64 &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size())
        return false;
    // On a false return, `value` may already hold a partly accumulated number.
    value = 0;
    for (; i < text.size(); ++i) {
        if (!isDecimal(text[i].unicode()))
            return false;
        value = value * 10 + (text[i].unicode() - u'0');
        // The early stop keeps long digit strings from overflowing. 0x80000000 is allowed here so
        // that "-2147483648" passes, while "2147483648" fails the final range check.
        if (value > 0x80000000LL)
            return false;
    }
    if (negative)
        value = -value;
    return value >= -0x80000000LL && value <= 0x7FFFFFFFLL;
}

// 2021 to 2031 become 5 to 15, and 2032 to 2036 become 0 to 4: 2025 gives 9. Any other year gives
// 7, which DecodePackedDateTime reads back as 2023.
int yearCode(int year)
{
    if (year >= 2021 && year <= 2031)
        return year - 2016;
    if (year >= 2032 && year <= 2036)
        return year - 2032;
    return 7;
}

} // namespace

QString BytesToColonHex(const QByteArray &bytes)
{
    return hexWithPrefix(bytes, u':', true);
}

QString ColonHexLine(QStringView lead, const QByteArray &bytes)
{
    return hexWithPrefix(bytes, u':', true, lead);
}

QString BytesToHex(const QByteArray &bytes)
{
    return hexWithPrefix(bytes, QChar(), false);
}

QString BytesToSeparatedHex(const QByteArray &bytes, QChar separator)
{
    return hexWithPrefix(bytes, separator, true);
}

QByteArray ColonHexToBytes(const QString &text)
{
    QByteArray out;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u':')
            continue;
        // A colon at the end gives byte 00, and ":A" gives A0.
        const int high = i + 1 < size ? anyCaseDigit(text[i + 1].unicode()) : 0;
        const int low = i + 2 < size ? anyCaseDigit(text[i + 2].unicode()) : 0;
        out.append(char((high << 4) | low));
    }
    return out;
}

QString NormaliseColonHex(const QString &text)
{
    // Starts with ':' so the result is never empty. A colon goes before each odd-numbered kept
    // digit after the first: "A93" keeps A (0), 9 (1) and 3 (2), giving ":A9:3".
    QString out(1, u':');
    int kept = 0;
    for (QChar c : text) {
        if (!isUpperHex(c.unicode()))
            continue;
        if (kept > 0 && kept % 2 == 0)
            out.append(u':');
        out.append(c);
        ++kept;
    }
    return out;
}

quint8 HexToByte(const QString &text)
{
    quint32 value = 0;
    // Accumulates on 32 bits and keeps the low 8: "1FF" gives 1, then 31, then 511, and 511 & 0xFF
    // = 0xFF.
    for (QChar c : text)
        value = value * 16 + quint32(anyCaseDigit(c.unicode()));
    return quint8(value);
}

quint32 HexToInt(const QString &text)
{
    quint32 value = 0;
    for (QChar c : text)
        value = value * 16 + quint32(upperDigit(c.unicode()));
    return value;
}

QString FilterDigits(const QString &text, bool hex)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isDecimal(u))
            out.append(c);
        else if (hex && u >= u'A' && u <= u'F')
            out.append(c);
        else if (hex && u >= u'a' && u <= u'f')
            out.append(QChar(char16_t(u - 0x20)));
    }
    return out;
}

// The accumulator holds fewer than 8 leftover bits plus 6 new ones. For "AB", 'A' gives group 0x21
// and 'B' gives 0x22. Their 12 bits emit 0x86 and leave 0010, which is padded to 0x20, giving 86
// 20.
QByteArray Pack6Bit(const QByteArray &cp1252Text)
{
    QByteArray out;
    out.reserve((cp1252Text.size() * 6 + 7) / 8);
    quint32 accumulator = 0;
    int bits = 0;
    for (char ch : cp1252Text) {
        const quint8 c = cp1252Upper(static_cast<quint8>(ch));
        // After upper-casing, a-z fall inside the range. Control characters, '`' and above, and
        // the accented capitals at 0xC0 and up pack as 0, a space.
        const quint32 group = (c >= 0x20 && c <= 0x5F) ? quint32(c - 0x20) : 0;
        accumulator = (accumulator << 6) | group;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char(quint8(accumulator >> bits)));
        }
        // Masking keeps only the bits not yet emitted, so the accumulator cannot grow past 13
        // bits.
        accumulator &= (1u << bits) - 1;
    }
    if (bits > 0)
        out.append(char(quint8(accumulator << (8 - bits))));
    return out;
}

QByteArray Pack6Bit(const QString &text)
{
    QByteArray bytes = StringToCp1252(text);
    // Characters Windows-1252 cannot hold come back as '?': pack them as spaces instead.
    for (qsizetype i = 0; i < text.size() && i < bytes.size(); ++i)
        if (bytes[i] == '?' && text[i] != u'?')
            bytes[i] = ' ';
    return Pack6Bit(bytes);
}

// Reverses Pack6Bit: 86 20 gives 'A' (0x21 + 0x20) and 'B'. The 4 leftover bits are dropped.
QString Unpack6Bit(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 8 / 6);
    quint32 accumulator = 0;
    int bits = 0;
    for (char ch : bytes) {
        accumulator = (accumulator << 8) | static_cast<quint8>(ch);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.append(QChar(char16_t(((accumulator >> bits) & 0x3F) + 0x20)));
        }
        accumulator &= (1u << bits) - 1;
    }
    // Three characters pack into 3 bytes, which unpack as four groups. The last group is padding
    // read as a space, and this chop removes it. A real trailing space is removed the same way.
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

// 2025-03-14 09:30 gives (9<<20)|(3<<16)|(14<<11)|(9<<6)|30 = 0x93725E.
quint32 EncodePackedDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return (quint32(yearCode(d.year())) << 20) | (quint32(d.month()) << 16) | (quint32(d.day()) << 11) |
           (quint32(t.hour()) << 6) | quint32(t.minute());
}

QDateTime DecodePackedDateTime(quint32 packed)
{
    // Bits above 23 are masked away.
    const int code = int((packed >> 20) & 0x0F);
    const int year = code <= 4 ? 2032 + code : 2016 + code;
    const int month = int((packed >> 16) & 0x0F);
    const int day = int((packed >> 11) & 0x1F);
    const int hour = int((packed >> 6) & 0x1F);
    const int minute = int(packed & 0x3F);
    // The 4-bit month and 5-bit hour can hold values such as 0, 13 or 24, and the 6-bit minute can
    // hold 60 to 63. Those fields produce a null result here.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, 0))
        return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

quint8 IpOctet(const QString &dotted, int k)
{
    if (k < 1 || k > 4)
        return 255;
    // Positions of the first three dots.
    qsizetype dots[3];
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        dots[i] = dotted.indexOf(u'.', from);
        // k = 1 needs only the first dot, k = 2 the first two, and k = 3 or 4 all three. Later
        // entries of `dots` stay unset, but they are only read for k values that need them.
        if (dots[i] < 0) {
            if (k > i) // the dot after octet k (k <= 3) or before octet 4 is missing
                return 255;
            break;
        }
        from = dots[i] + 1;
    }
    QStringView field;
    const QStringView all(dotted);
    if (k == 1)
        field = all.left(dots[0]);
    else if (k < 4)
        field = all.mid(dots[k - 2] + 1, dots[k - 1] - dots[k - 2] - 1);
    else
        field = all.mid(dots[2] + 1, 3);
    qint64 value = 0;
    if (!parseDecimal(field, value))
        return 255;
    // Truncates the signed value: "300" gives 44 and "-1" gives 255.
    return quint8(value & 0xFF);
}

int CountChar(const QString &text, QChar c)
{
    return int(text.count(c));
}

QString IpToColonHex(const QString &dotted)
{
    if (dotted.size() <= 6 || CountChar(dotted, u'.') != 3)
        return {};
    QByteArray bytes;
    for (int k = 1; k <= 4; ++k)
        bytes.append(char(IpOctet(dotted, k)));
    return BytesToColonHex(bytes);
}

QString HexByte(int value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}
