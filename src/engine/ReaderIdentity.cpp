/*
 * Decides a reader's kind and build from its version text, and the option captions that follow
 * from them. AnalyseIdentity trims and stores the text and takes the build from its digits through
 * BuildFromText. It then takes the kind from the first matching row of kKindRules through
 * MatchKind and adds that row's build bonus. CaptionsFor maps the kind and build to the captions.
 */
#include "engine/ReaderIdentity.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

// The first row whose key occurs in the lower-cased version text decides.
constexpr std::array<KindRule, 11> kKindRules = {{
    {"boot", "Type: inconnu", KIND_UNKNOWN, 0},
    {"reader v", "Type: gros", KIND_GROS, 0},
    {"reader a", "Type: gros/aa", KIND_GROS_AA, 0},
    {"cloud", "Type: gros/aa", KIND_GROS_AA, 100},
    {"reader d", "Type: gros/aa (Douche)", KIND_GROS_AA, 0},
    {"reader n", "Type: mini", KIND_MINI, 0},
    {"mini n", "Type: mini", KIND_MINI, 0},
    {"mini a", "Type: antenne active", KIND_ANTENNE, 0},
    {"mini d", "Type: antenne active (Douche)", KIND_ANTENNE, 0},
    {"mini m", "Type: mini ftdi", KIND_MINI, 0},
    {"auto", "Type: mini autonome", KIND_MINI_AUTONOME, 0},
}};

} // namespace

bool IsBootloaderVersion(const QString &version)
{
    return version.contains(QLatin1String("boot"), Qt::CaseInsensitive);
}

int BuildFromText(const QString &textIn)
{
    // The digits of the text itself: not those of a control character shown as \xNN, nor
    // those of the escape sequence it starts (a colour, a window title).
    static const QRegularExpression shownControls(
        QStringLiteral(R"(\\x1B\[[0-9;?]*[ -/]*[@-~]|\\x1B\][^\\]*(?:\\x07|\\x1B\\)?|\\x[0-9A-F]{2})"));
    QString text = textIn;
    text.remove(shownControls);
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    const int value = digits.toInt(&ok);
    // toInt fails on an empty string or on too many digits for an int (eleven, say), and both
    // cases give 500.
    return ok ? value : 500;
}

const KindRule *MatchKind(const QString &version)
{
    const QString lower = version.toLower();
    // Rows are tried in table order, so the first key found wins: "reader v5.70" stops at the
    // "reader v" row even if a later key also occurs.
    for (const KindRule &rule : kKindRules)
        if (lower.contains(QLatin1String(rule.key)))
            return &rule;
    return nullptr;
}

QStringList AnalyseIdentity(ReaderIdentity &identity, const QString &textIn)
{
    QStringList debug;
    const QString text = textIn.trimmed();
    identity.antennaBuild = 0;
    // This tests the version stored before, not the new text, and no kind rule runs here, so no
    // "Type:" line is logged.
    if (IsBootloaderVersion(identity.version)) {
        // The first answer after a bootloader: shown in brackets, the kind is kept.
        identity.version = u'[' + text + u']';
        identity.build = BuildFromText(text);
    } else if (!text.isEmpty()) {
        identity.version = text;
        identity.build = BuildFromText(text);
        // Only the "cloud" row has a bonus: digits "435" give build 435 + 100 = 535.
        if (const KindRule *rule = MatchKind(text)) {
            debug << QString::fromUtf8(rule->debugLine);
            identity.kind = rule->kind;
            identity.build += rule->buildBonus;
        } else {
            debug << QStringLiteral("Type: inconnu");
            // The kind keeps whatever value the identity already had.
            identity.version += QStringLiteral(" (non identifié)");
        }
    } else {
        // An empty answer zeroes the build but leaves the kind as it was.
        identity.version = QStringLiteral("(inconnu)");
        identity.build = 0;
    }
    // antennaBuild was zeroed at the start, so it is nonzero only for an antenna.
    if (identity.kind == KIND_ANTENNE)
        identity.antennaBuild = identity.build;
    debug << QStringLiteral("-Build:%1 - %2").arg(identity.build).arg(identity.version);
    return debug;
}

OptionCaptions CaptionsFor(int kind, int build)
{
    OptionCaptions c;
    // Build thresholds differ per kind: KIND_GROS_AA at build 540 gets "Encodage mifare" (535 or
    // above), but not "Bluetooth" (543) or "Mode squash" (545).
    const bool mifare = (kind == KIND_MINI && build >= 524) || (kind == KIND_GROS && build >= 570) ||
                        (kind == KIND_GROS_AA && build >= 535);
    c.cbLocation = mifare ? QStringLiteral("Encodage mifare") : QStringLiteral("Location");
    const bool bluetooth = (kind == KIND_MINI && build >= 524) || (kind == KIND_GROS_AA && build >= 543);
    c.cbCfg3 = bluetooth ? QStringLiteral("Bluetooth") : QStringLiteral("Btn manuel");
    c.cbCfg14 = (kind == KIND_GROS_AA && build >= 545) ? QStringLiteral("Mode squash")
                                                       : QStringLiteral("Distributeur");
    c.cbCfg6 = (kind == KIND_ANTENNE && build >= 574) ? QStringLiteral("125Khz") : QStringLiteral("Eyes");
    return c;
}

QString KindName(int kind)
{
    static const char *const kinds[] = {"mini", "gros", "gros/aa", "antenne active", "mini autonome"};
    // The index matches the ReaderKind values 0 to 4; KIND_UNKNOWN (-1) or any other value gives
    // "inconnu".
    return kind >= 0 && kind < int(std::size(kinds)) ? QString::fromLatin1(kinds[kind])
                                                     : QStringLiteral("inconnu");
}
