#pragma once
// One-line descriptions of the frames a reader takes and sends, for the --trace option:
// fields decoded, the instruction's meaning and the status message from the protocol's
// tables, data in colon-hex. Secrets never appear (nonces and session values are not shown).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace sim {

struct ParsedCommand;
struct UnitAnswer;

QString ColonHex(const QByteArray &bytes);
// `plain` is INS P1 P2 P3 DATA after deciphering (or as received).
QString DescribeCommand(const ParsedCommand &command, const QByteArray &plain, bool deciphered);
QString DescribeAnswer(quint8 num, const UnitAnswer &answer, bool protectedForm);

} // namespace sim
