/*
 * Listens to a fleet's trace lines and turns each received-command line into a ReceivedCommand,
 * kept in arrival order. withIns() and writes() filter that list; clear() empties it between steps
 * of a test.
 */
#include "support/ReceivedCommands.h"

#include <QRegularExpression>

#include "protocol/Conversions.h"
#include "sim/host/Fleet.h"

QString ReceivedCommand::text() const
{
    // Hex fields are uppercased before P3 is added in decimal: INS 0xa9, P1 0, P2 0, P3 6 give "A9
    // 00 00 6".
    QString t = QStringLiteral("%1 %2 %3 %4")
                    .arg(ins, 2, 16, QLatin1Char('0'))
                    .arg(p1, 2, 16, QLatin1Char('0'))
                    .arg(p2, 2, 16, QLatin1Char('0'))
                    .toUpper()
                    .arg(p3);
    if (!data.isEmpty())
        t += u' ' + BytesToColonHex(data);
    return t;
}

ReceivedCommands::ReceivedCommands(sim::Fleet &fleet)
{
    connect(&fleet, &sim::Fleet::traced, this, &ReceivedCommands::traced);
}

void ReceivedCommands::traced(const QString &line)
{
    // The data group is optional; lines that do not match, such as replies, are ignored.
    static const QRegularExpression command(
        QStringLiteral("<< NUM (\\d+) INS ([0-9A-F]{2}) \\(.*?\\) P1 ([0-9A-F]{2}) P2 ([0-9A-F]{2}) P3 "
                       "(\\d+)(?: data ((?::[0-9A-F]{2})+))?"));
    const QRegularExpressionMatch m = command.match(line);
    if (!m.hasMatch())
        return;
    ReceivedCommand c;
    c.num = m.captured(1).toInt();
    c.ins = quint8(m.captured(2).toUInt(nullptr, 16));
    c.p1 = quint8(m.captured(3).toUInt(nullptr, 16));
    c.p2 = quint8(m.captured(4).toUInt(nullptr, 16));
    c.p3 = m.captured(5).toInt();
    c.data = ColonHexToBytes(m.captured(6));
    commands_ << c;
}

QList<ReceivedCommand> ReceivedCommands::withIns(quint8 ins) const
{
    QList<ReceivedCommand> out;
    for (const ReceivedCommand &c : commands_)
        if (c.ins == ins)
            out << c;
    return out;
}

QStringList ReceivedCommands::writes() const
{
    QStringList out;
    for (const ReceivedCommand &c : commands_)
        if (c.ins != 0xE0 && c.ins != 0x15)
            out << c.text();
    return out;
}
