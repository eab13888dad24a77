/*
 * Parses a subcommand's arguments and the values its options carry. ParseOptions splits options
 * from positionals against the specs a subcommand accepts, mapping old option names through the
 * alias table. ParseHexBytes, ParseSession and ParseUnsigned turn option text into bytes, a 16-bit
 * session and a 32-bit number. Each returns an empty optional and writes a French message to error
 * on failure, leaving error untouched on success.
 */
#include "Args.h"

#include <iterator>

namespace cli {

namespace {

// Only ASCII digits and A-F in either case pass, so full-width or other Unicode digits are
// rejected.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// Control characters and DEL would be invisible in a message, so they are shown by code point: a
// tab gives "U+0009". Any other character is quoted, which keeps a stray space visible.
QString describeChar(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return QStringLiteral("U+%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("« %1 »").arg(c);
}

// Names that options had before they all took English names, still accepted: each stands
// for its English name wherever a subcommand has that option.
constexpr OptionAlias kAliases[] = {
    {"--nom", "--last-name"},   {"--prenom", "--first-name"}, {"--seances", "--sessions"},
    {"--numero", "--number"},   {"--appli", "--app"},         {"--liberation", "--release"},
    {"--indice", "--index"},    {"--acces", "--access"},      {"--fin", "--end"},
    {"--export", "--out"},      {"--wait", "--time"},
};

} // namespace

// Hands out the alias table and its length through count to callers outside this file.
const OptionAlias *OptionAliases(qsizetype &count)
{
    count = qsizetype(std::size(kAliases));
    return kAliases;
}

// "--" ends option parsing and the rest are positionals; a lone "-" or any text not starting with
// '-' is a positional too. Options are found by the part before the first '='.
std::optional<ParsedArgs> ParseOptions(const QStringList &args, std::initializer_list<OptionSpec> specs,
                                       QString &error)
{
    ParsedArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == "--") {
            parsed.positionals << args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(u'-') || arg == "-") {
            parsed.positionals << arg;
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        QString name = eq > 0 ? arg.left(eq) : arg;
        const auto find = [&specs](const QString &wanted) -> const OptionSpec * {
            for (const OptionSpec &s : specs)
                if (wanted == QLatin1String(s.name))
                    return &s;
            return nullptr;
        };
        const OptionSpec *spec = find(name);
        // An alias is accepted only when its English name is among this subcommand's specs, and
        // the option is then stored under the English name.
        for (const OptionAlias &alias : kAliases)
            if (!spec && name == QLatin1String(alias.alias) && (spec = find(QLatin1String(alias.name))))
                name = QLatin1String(alias.name);
        if (!spec) {
            error = QStringLiteral("option inconnue : %1").arg(name);
            return std::nullopt;
        }
        // Because aliases are stored under their English name, giving both "--nom" and
        // "--last-name" is reported as a repeated option.
        if (parsed.options.contains(name)) {
            error = QStringLiteral("option répétée : %1").arg(name);
            return std::nullopt;
        }
        QString value;
        if (spec->takesValue) {
            if (eq > 0)
                value = arg.mid(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            // Covers three cases: "--x=", a value-taking option given last, and an empty next
            // argument.
            if (value.isEmpty()) {
                error = QStringLiteral("l'option %1 attend une valeur").arg(name);
                return std::nullopt;
            }
        } else if (eq > 0) {
            error = QStringLiteral("l'option %1 ne prend pas de valeur").arg(name);
            return std::nullopt;
        }
        parsed.options.insert(name, value);
    }
    return parsed;
}

std::optional<QByteArray> ParseHexBytes(const QString &text, QString &error)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        error = QStringLiteral("suite d'octets vide");
        return std::nullopt;
    }
    QByteArray out;
    // Each byte takes three characters. ":0A:FF" is read at 0 and 3 as 0x0A, 0xFF, while ":0A:"
    // fails because no digit follows the last colon. Positions in messages are one-based.
    if (t.startsWith(u':')) {
        // Colon-hex: ":" and exactly two hex digits per byte.
        for (qsizetype i = 0; i < t.size(); i += 3) {
            if (t[i] != u':') {
                error = QStringLiteral("notation :XX mal formée en position %1 (%2 au lieu de « : »)")
                            .arg(i + 1)
                            .arg(describeChar(t[i]));
                return std::nullopt;
            }
            for (qsizetype k = i + 1; k <= i + 2; ++k) {
                if (k >= t.size() || t[k] == u':') {
                    error = QStringLiteral("notation :XX mal formée en position %1 (deux chiffres par octet)")
                                .arg(i + 1);
                    return std::nullopt;
                }
                if (!isHexDigit(t[k])) {
                    error = QStringLiteral("caractère non hexadécimal %1 en position %2")
                                .arg(describeChar(t[k]))
                                .arg(k + 1);
                    return std::nullopt;
                }
            }
            // Both characters were checked as hex digits, so the value is at most 0xFF.
            out.append(char(QStringView(t).mid(i + 1, 2).toUInt(nullptr, 16)));
        }
        return out;
    }
    QString digits;
    // Blanks are dropped anywhere, even inside a byte: "0 A" gives 0x0A.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u' ' || t[i] == u'\t')
            continue;
        if (!isHexDigit(t[i])) {
            error = QStringLiteral("caractère non hexadécimal %1 en position %2")
                        .arg(describeChar(t[i]))
                        .arg(i + 1);
            return std::nullopt;
        }
        digits.append(t[i]);
    }
    if (digits.size() % 2) {
        error = QStringLiteral("nombre impair de chiffres hexadécimaux (%1)").arg(digits.size());
        return std::nullopt;
    }
    return QByteArray::fromHex(digits.toLatin1());
}

std::optional<quint16> ParseSession(const QString &text, QString &error)
{
    QString t = text.trimmed();
    // A bare "0x" leaves an empty string and is rejected below. At most four digits keeps the
    // value within 0xFFFF.
    if (t.startsWith("0x", Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = !t.isEmpty() && t.size() <= 4;
    for (QChar c : t)
        ok = ok && isHexDigit(c);
    if (!ok) {
        error = QStringLiteral("valeur de session invalide : %1 (1 à 4 chiffres hexadécimaux)").arg(text);
        return std::nullopt;
    }
    return quint16(t.toUInt(nullptr, 16));
}

std::optional<quint32> ParseUnsigned(const QString &text, QString &error)
{
    // Only ASCII digits are allowed, with no sign or blanks, so "+5" and " 5" fail while "007"
    // gives 7. "4294967296" parses but exceeds 0xFFFFFFFF and is rejected.
    bool ok = !text.isEmpty();
    for (QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const qulonglong value = ok ? text.toULongLong(&ok, 10) : 0;
    if (!ok || value > 0xFFFFFFFFull) {
        error = QStringLiteral("nombre invalide : %1").arg(text);
        return std::nullopt;
    }
    return quint32(value);
}

} // namespace cli
