/*
 * Turns parsed commands and unit answers into one-line trace text. Fields are shown in hex, with
 * the instruction's meaning and the status message looked up in the protocol tables. Data is shown
 * as colon-separated hex. An invalid command shows only its raw bytes and the reason it was
 * rejected.
 */
#include "sim/core/FrameTrace.h"

#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "sim/core/CommandParser.h"
#include "sim/core/ReaderUnit.h"

namespace sim {

namespace {

// An instruction with no table entry shows as "?", so the parentheses after INS are never empty.
QString meaning(quint8 ins)
{
    const QString m = InsMeaning(ins);
    return m.isEmpty() ? QStringLiteral("?") : m;
}

} // namespace

QString ColonHex(const QByteArray &bytes)
{
    QString out;
    // Each byte becomes a colon followed by its HexByte form, so even the first byte is preceded
    // by a colon.
    out.reserve(bytes.size() * 3);
    for (char b : bytes)
        out += u':' + HexByte(quint8(b));
    return out;
}

QString DescribeCommand(const ParsedCommand &command, const QByteArray &plain, bool deciphered)
{
    // Nothing is decoded from an invalid frame; only its raw bytes appear, marked as cut short or
    // as failing the checksum.
    if (!command.valid)
        return QStringLiteral("<< %1 (%2) %3")
            .arg(ColonHex(command.raw),
                 command.truncated ? QStringLiteral("incomplete frame") : QStringLiteral("bad checksum"));
    // Fields missing from a short plain command print as 0 instead of being read past its end;
    // data appears only after the fourth byte.
    const quint8 ins = plain.size() > 0 ? quint8(plain[0]) : 0;
    QString line = QStringLiteral("<< NUM %1 INS %2 (%3) P1 %4 P2 %5 P3 %6")
                       .arg(command.num())
                       .arg(HexByte(ins), meaning(ins))
                       .arg(HexByte(plain.size() > 1 ? quint8(plain[1]) : 0))
                       .arg(HexByte(plain.size() > 2 ? quint8(plain[2]) : 0))
                       .arg(plain.size() > 3 ? quint8(plain[3]) : 0);
    if (plain.size() > 4)
        line += QStringLiteral(" data %1").arg(ColonHex(plain.mid(4)));
    if (deciphered)
        line += QStringLiteral(" [protected]");
    return line;
}

QString DescribeAnswer(quint8 num, const UnitAnswer &answer, bool protectedForm)
{
    QString line = QStringLiteral(">> NUM %1 INS %2 (%3) LEN %4 status %5")
                       .arg(num)
                       .arg(HexByte(answer.ins), meaning(answer.ins))
                       .arg(answer.data.size())
                       .arg(HexByte(answer.status));
    const QString message = StatusMessage(answer.status);
    if (!message.isEmpty())
        line += QStringLiteral(" (%1)").arg(message);
    if (!answer.data.isEmpty())
        line += QStringLiteral(" data %1").arg(ColonHex(answer.data));
    if (protectedForm)
        line += QStringLiteral(" [protected]");
    return line;
}

} // namespace sim
