#pragma once
// Helpers for subcommands: their own options, and the byte strings and numbers a
// technician types. Error texts are French, one line, without the "readerctl : " prefix.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace cli {

struct OptionSpec {
    const char *name; // "--session"
    bool takesValue;
};

// An older (French) name of an option, accepted for its English name.
struct OptionAlias {
    const char *alias; // "--nom"
    const char *name;  // "--last-name"
};

// The aliases every subcommand accepts (for the options it has).
const OptionAlias *OptionAliases(qsizetype &count);

struct ParsedArgs {
    QMap<QString, QString> options; // name -> value ("" for a flag)
    QStringList positionals;

    bool has(const char *name) const { return options.contains(QLatin1String(name)); }
    QString value(const char *name) const { return options.value(QLatin1String(name)); }
};

// Splits a subcommand's arguments into known options ("--name VALUE", "--name=VALUE" or a
// flag) and positionals; an alias is stored under its option's name. An unknown option, a missing value or a repeated option gives
// std::nullopt and a message in `error`. "--" ends the options.
std::optional<ParsedArgs> ParseOptions(const QStringList &args, std::initializer_list<OptionSpec> specs,
                                       QString &error);

// Bytes typed as plain hex ("01A9030020", spaces allowed between pairs) or colon-hex
// (":01:A9:03:00:20"). Rejects empty text, non-hex characters, an odd digit count and
// malformed colon-hex, with a message naming the problem.
std::optional<QByteArray> ParseHexBytes(const QString &text, QString &error);

// A 16-bit session value: 1 to 4 hex digits (an optional 0x prefix is accepted).
std::optional<quint16> ParseSession(const QString &text, QString &error);

// A decimal unsigned 32-bit number.
std::optional<quint32> ParseUnsigned(const QString &text, QString &error);

} // namespace cli
