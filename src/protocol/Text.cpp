/*
 * Converts between 8-bit Windows-1252 bytes and QString through a 32-entry table for 0x80..0x9F,
 * and every other byte maps to the code point of the same value. It also shows control characters
 * as \xNN, and ReaderTextToString chains the decode with that escape.
 */
#include "protocol/Text.h"

#include <array>

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes (kept as C1 controls).
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Byte 0x41 stays U+0041, and byte 0x81, whose table entry is 0, stays U+0081.
char16_t decode(quint8 b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

} // namespace

QString Cp1252ToString(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(decode(static_cast<quint8>(bytes[i])));
    return out;
}

QByteArray StringToCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // This walks UTF-16 units, so a character outside the BMP yields two '?'.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // These code points map back to their own byte value. Any other code point is searched in
        // the table, so U+0080, whose entry is nonzero, becomes '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || ((u >= 0x80 && u <= 0x9F) && kHigh[u - 0x80] == 0)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u)
                mapped = static_cast<char>(0x80 + i);
        out.append(mapped);
    }
    return out;
}

QString EscapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tab is kept, and a line feed (0x0A) becomes the four characters \x0A.
        const bool control = (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F);
        if (control)
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString ReaderTextToString(const QByteArray &bytes)
{
    return EscapeControls(Cp1252ToString(bytes));
}
