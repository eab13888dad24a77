/*
 * Turns the typed fields of the documented send routine into a Command and hands it to Send. An
 * empty field still reaches Send, but as a Command marked invalid.
 */
#include "engine/ReaderPort.h"

#include "protocol/Conversions.h"

namespace engine {

namespace {

// A decimal text as a byte: its value modulo 256, however long the text.
int DecimalByte(const QString &digits)
{
    // Reducing after each digit keeps the value below 256 for any length: "300" gives 3, 30, then
    // 300 % 256 = 44.
    quint32 value = 0;
    for (QChar c : digits)
        if (c.isDigit())
            value = (value * 10 + quint32(c.digitValue())) % 256;
    return int(value);
}

} // namespace

Answer ReaderPort::SendCommand(const QString &num, const QString &start, const QString &ins,
                               const QString &p1, const QString &p2, const QString &p3, const QString &data)
{
    Command c;
    c.reader = DecimalByte(num);
    const QString P1 = FilterDigits(p1, true);
    const QString P2 = FilterDigits(p2, true);
    const QString P3 = FilterDigits(p3, false);
    // num, start and ins are checked as typed; P1, P2 and P3 are checked after filtering.
    if (num.isEmpty() || start.isEmpty() || ins.isEmpty() || P1.isEmpty() || P2.isEmpty() || P3.isEmpty()) {
        c.invalid = QStringLiteral("P1 P2 P3 empty ") + P1 + u'.' + P2 + u'.' + P3;
        return Send(c);
    }
    c.ins = HexToByte(ins);
    c.p1 = HexToByte(P1);
    c.p2 = HexToByte(P2);
    c.p3 = DecimalByte(P3);
    c.data = ColonHexToBytes(data);
    return Send(c);
}

} // namespace engine
