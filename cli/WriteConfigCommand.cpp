// readerctl write-config: the technician's configuration write, as in the window: the
// reader is read, the options given change the configuration controls, the tool shows what
// it will write and asks, then "Ecrire Config" writes pages 0, 2, 1 and the centres and
// reads the configuration back (or restarts the reader).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "config/ConfigBits.h"
#include "config/ConfigData.h"
#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// Help text bound to "write-config" by the registration at the end of the file.
const char kUsage[] =
    R"(Usage : readerctl write-config (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Lit le lecteur, applique les changements demandés aux options, types de cartes, temps de
gache, LEDs et centres, affiche ce qui sera écrit, demande confirmation puis écrit comme
le bouton « Ecrire Config » (pages 0, 2, 1 et centres) et relit la configuration.

Options :
  --preset puce|tsp|ecran   part d'un préréglage (lecteur puce, lecteur tsp, lecteur écran)
  --set LISTE               options à cocher : libellés ou numéros de bit (0 à 15), séparés
                            par des virgules (ex. --set "Coupleur,Douche,8")
  --clear LISTE             options à décocher, même forme
  --cards LISTE             types de cartes acceptés, remplace la liste : noms ou bits
                            (ex. --cards PICOTAG,TAGIT,MIFARE_1K), « none » pour aucun
  --add-cards LISTE         types de cartes à ajouter
  --remove-cards LISTE      types de cartes à retirer
  --location on|off         case « Location » (bit 12 des types de cartes)
  --strike1 S, --strike2 S  temps de gache en secondes (0 à 65535) ; la page 1 est écrite
  --no-strike               n'écrit pas les temps de gache
  --leds XYZ                trois lettres de couleur des LEDs ; la page 2 est écrite
  --centres LISTE           centres autorisés, 4 chiffres hexadécimaux séparés par des
                            virgules ; FFFF efface la liste du lecteur
  --reboot                  redémarre le lecteur au lieu de relire la configuration
  --yes                     sans questions (les temps de gache hors normes sont corrigés)
  --keep-strike             répond « Annuler » à « Corriger temps de gache ? »
  --json                    le résultat en JSON (ok, pages confirmées, échecs) ; le plan
                            et le journal sur la sortie d'erreur

Code de sortie : 0 écrit sans erreur, 1 lecteur muet, écriture refusée ou annulée,
2 erreur de saisie.
)";

// Splits on commas, trims each item and drops blank ones. For example, " a, ,b" gives ["a", "b"].
QStringList SplitList(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

// The option box named by a caption (current or original), its form name or its bit.
std::optional<config::ConfigPanel::OptionBox> FindOption(const config::ConfigPanel &c, const QString &item)
{
    bool isBit = false;
    // A decimal item such as "8" or "08" selects bit 8. Any other item is compared
    // case-insensitively with the caption, the designed caption and the form name.
    const int bit = item.toInt(&isBit, 10);
    for (const config::ConfigPanel::OptionBox &box : c.OptionBoxes()) {
        if (isBit ? box.bit == bit
                  : (box.caption.compare(item, Qt::CaseInsensitive) == 0 ||
                     box.designedCaption.compare(item, Qt::CaseInsensitive) == 0 ||
                     box.formName.compare(item, Qt::CaseInsensitive) == 0))
            return box;
    }
    // An unknown item gives an empty optional, which BuildValues turns into a usage error.
    return std::nullopt;
}

// Turns a list of card names or bits into card indices. The first unknown item stops the list with
// a usage error left in `exit`.
std::optional<QList<int>> CardList(Context &ctx, const QString &option, const QString &value, int &exit)
{
    QList<int> cards;
    // "none" in any case gives an empty list, so --cards none clears every card type while
    // --add-cards none adds nothing.
    if (value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return cards;
    for (const QString &item : SplitList(value)) {
        const std::optional<int> card = config::FindCardType(item);
        if (!card) {
            exit = ctx.usageError(QStringLiteral("%1 : type de carte inconnu : %2").arg(option, item));
            return std::nullopt;
        }
        cards << *card;
    }
    return cards;
}

std::optional<int> StrikeTime(Context &ctx, const QString &option, const QString &value, int &exit)
{
    bool ok = false;
    const int seconds = value.toInt(&ok, 10);
    // Only decimal seconds from 0 to kMaxStrikeSeconds are accepted; "-1" or "1.5" is refused.
    if (!ok || seconds < 0 || seconds > config::kMaxStrikeSeconds) {
        exit = ctx.usageError(
            QStringLiteral("%1 : temps de gache invalide : %2 (0 à 65535 s)").arg(option, value));
        return std::nullopt;
    }
    return seconds;
}

// What the technician asked, checked before the reader is contacted.
struct Request {
    // Kept whole so BuildValues and RunWriteConfig can read --set, --clear, --no-strike, --reboot,
    // --yes and --keep-strike themselves.
    ParsedArgs args;
    QString preset;
    // Each optional is empty when its option is absent. `cards` replaces the whole list, while
    // addCards and removeCards edit it.
    std::optional<QList<int>> cards, addCards, removeCards;
    std::optional<bool> location;
    std::optional<int> strike1, strike2;
    std::optional<QString> leds;
    // Uppercased entries joined with CRLF, e.g. "0a1b,2c3d" becomes "0A1B\r\n2C3D".
    std::optional<QString> centres; // memo text
};

// Checks all input on its text alone, before any reader is contacted. Each error leaves its usage
// code in `exit` and returns an empty optional.
std::optional<Request> ParseRequest(Context &ctx, int &exit)
{
    QString error;
    const auto parsed = ParseOptions(ctx.args,
                                     {{"--preset", true},
                                      {"--set", true},
                                      {"--clear", true},
                                      {"--cards", true},
                                      {"--add-cards", true},
                                      {"--remove-cards", true},
                                      {"--location", true},
                                      {"--strike1", true},
                                      {"--strike2", true},
                                      {"--no-strike", false},
                                      {"--leds", true},
                                      {"--centres", true},
                                      {"--reboot", false},
                                      {"--yes", false},
                                      {"--keep-strike", false}},
                                     error);
    if (!parsed) {
        exit = ctx.usageError(QStringLiteral("write-config : ") + error);
        return std::nullopt;
    }
    Request r;
    r.args = *parsed;
    const ParsedArgs &a = r.args;
    // write-config takes no positional; the first extra one is named in the error.
    if (!a.positionals.isEmpty()) {
        exit = ctx.usageError(
            QStringLiteral("write-config : argument inattendu : %1").arg(a.positionals.first()));
        return std::nullopt;
    }
    if (a.has("--preset")) {
        // Lowercased, so "PUCE" is accepted as "puce".
        r.preset = a.value("--preset").toLower();
        if (r.preset != "puce" && r.preset != "tsp" && r.preset != "ecran") {
            exit =
                ctx.usageError(QStringLiteral("--preset : puce, tsp ou ecran (%1)").arg(a.value("--preset")));
            return std::nullopt;
        }
    }
    // The option name picks which optional receives the parsed list.
    for (const char *name : {"--cards", "--add-cards", "--remove-cards"}) {
        if (!a.has(name))
            continue;
        auto list = CardList(ctx, QLatin1String(name), a.value(name), exit);
        if (!list)
            return std::nullopt;
        (QLatin1String(name) == QLatin1String("--cards")       ? r.cards
         : QLatin1String(name) == QLatin1String("--add-cards") ? r.addCards
                                                               : r.removeCards) = *list;
    }
    if (a.has("--location")) {
        const QString v = a.value("--location").toLower();
        if (v != "on" && v != "off") {
            exit = ctx.usageError(QStringLiteral("--location : on ou off (%1)").arg(a.value("--location")));
            return std::nullopt;
        }
        r.location = v == "on";
    }
    // Each strike option fills the optional that matches its name.
    for (const char *name : {"--strike1", "--strike2"}) {
        if (!a.has(name))
            continue;
        const auto seconds = StrikeTime(ctx, QLatin1String(name), a.value(name), exit);
        if (!seconds)
            return std::nullopt;
        (QLatin1String(name) == QLatin1String("--strike1") ? r.strike1 : r.strike2) = *seconds;
    }
    // --no-strike cannot be combined with either strike time.
    if (a.has("--no-strike") && (r.strike1 || r.strike2)) {
        exit = ctx.usageError(QStringLiteral("--no-strike et --strike1/--strike2 s'excluent"));
        return std::nullopt;
    }
    if (a.has("--leds")) {
        const QString leds = a.value("--leds");
        // Only the length is checked here; any three characters pass.
        if (leds.size() != 3) {
            exit = ctx.usageError(QStringLiteral("--leds : trois lettres attendues (%1)").arg(leds));
            return std::nullopt;
        }
        r.leds = leds;
    }
    if (a.has("--centres")) {
        const QStringList centres = SplitList(a.value("--centres"));
        // Static, so the pattern is compiled once and reused on later calls.
        static const QRegularExpression hex4(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        for (const QString &c : centres) {
            if (!hex4.match(c).hasMatch()) {
                exit = ctx.usageError(
                    QStringLiteral(
                        "--centres : centre invalide : %1 (4 chiffres hexadécimaux), rien n'est écrit")
                        .arg(c));
                return std::nullopt;
            }
        }
        // A list whose first entry is FFFF is exempt from the count limit. For example, with a
        // limit of N, a list of N+1 centres is refused unless it starts with FFFF.
        if (centres.size() > config::kMaxCentres && centres.first().toUpper() != QLatin1String("FFFF")) {
            exit = ctx.usageError(QStringLiteral("--centres : %1 centres, %2 au plus")
                                      .arg(centres.size())
                                      .arg(config::kMaxCentres));
            return std::nullopt;
        }
        r.centres = centres.join(QStringLiteral("\r\n")).toUpper();
    }
    return r;
}

// The values to write: the reader's configuration as read (or a preset), changed as asked.
int BuildValues(Context &ctx, const config::ConfigPanel &c, const Request &r, config::ConfigValues &v)
{
    using Preset = config::ConfigPanel::Preset;
    // A preset replaces the read configuration as the starting point. Otherwise the values come
    // from the controls, which the readout filled.
    if (r.preset == "puce")
        v = c.PresetValues(Preset::Chip);
    else if (r.preset == "tsp")
        v = c.PresetValues(Preset::Turnstile);
    else if (r.preset == "ecran")
        v = c.PresetValues(Preset::Display);
    else
        v = c.ValuesFromControls();

    // --clear is applied after --set, so an item given to both ends up cleared. Clearing always
    // applies, while checking applies only to enabled boxes; a disabled box only gets a note.
    for (const auto &[name, check] : {std::pair{"--set", true}, std::pair{"--clear", false}}) {
        if (!r.args.has(name))
            continue;
        for (const QString &item : SplitList(r.args.value(name))) {
            const auto box = FindOption(c, item);
            if (!box)
                return ctx.usageError(
                    QStringLiteral("%1 : option inconnue : %2").arg(QLatin1String(name), item));
            // For example, bit 8 gives mask 0x0100.
            const quint16 mask = quint16(1u << box->bit);
            if (!check)
                v.configWord &= quint16(~mask);
            else if (box->enabled)
                v.configWord |= mask;
            else
                ctx.note(QStringLiteral("option non disponible pour ce lecteur : %1").arg(box->caption));
        }
    }

    // location starts from the value read. A card change can turn it on through WithLocationRule
    // but never turn it off, and --location overrides both.
    bool location = v.cardTypes & config::kLocationBit;
    quint16 cards = v.cardTypes;
    if (r.cards || r.addCards || r.removeCards) {
        // --cards starts from an empty set, so the added and listed cards are ORed in and the
        // removals applied afterwards.
        if (r.cards)
            cards = 0;
        for (int card : r.cards.value_or(QList<int>()) + r.addCards.value_or(QList<int>()))
            cards |= quint16(1u << card);
        for (int card : r.removeCards.value_or(QList<int>()))
            cards &= quint16(~(1u << card));
        location = location || (c.WithLocationRule(cards) & config::kLocationBit);
    }
    if (r.location)
        location = *r.location;
    v.cardTypes = cards | (location ? config::kLocationBit : 0);

    if (r.strike1 || r.strike2) {
        // Strike times start from the read ones, or the usual ones when none were read, and each
        // option replaces one value. For example, with nothing read, --strike1 5 gives 5 s and the
        // usual strike2.
        config::StrikeTimes times = v.strikeTimes.value_or(config::kUsualStrikeTimes);
        if (r.strike1)
            times.strike1 = *r.strike1;
        if (r.strike2)
            times.strike2 = *r.strike2;
        v.strikeTimes = times;
    }
    // Dropping the times leaves page 1 out of the write.
    if (r.args.has("--no-strike"))
        v.strikeTimes.reset();
    if (r.leds)
        v.leds = *r.leds;
    if (r.centres)
        v.centres = *r.centres;
    v.after = r.args.has("--reboot") ? config::AfterWrite::Reboot : config::AfterWrite::ReadBack;
    return kExitOk;
}

// Groups hex digits in pairs: "0A1B2C" gives "0A:1B:2C". A trailing odd digit is dropped, so "ABC"
// gives "AB".
QString Pairs(const QString &digits)
{
    QStringList pairs;
    for (int i = 0; i + 1 < digits.size(); i += 2)
        pairs << digits.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

// Prints only; `v` is left unchanged. The adjusted config word is local to the page 0 line.
void PrintPlan(QTextStream &out, TfPrincipale &w, const ReaderSession &session, const config::ConfigValues &v)
{
    const config::ConfigPanel &c = w.config;
    const int build = c.readerBuild();
    quint16 configWord = v.configWord;
    // Computed before the OR below. For example, on build 530 with strike times set and word
    // 0x0100, page 0 shows 0x0104 and the note is printed. On build 535, or when bit 2 is already
    // set, there is no note.
    const bool bitTwoAdded = v.strikeTimes && build < 535 && !(configWord & 0x0004);
    if (v.strikeTimes && build < 535)
        configWord |= 0x0004;
    out << QStringLiteral("Ecriture prévue - lecteur %1 (%2) : %3")
               .arg(w.links.ReaderNumber())
               .arg(session.linkText(), w.readers.identity().version)
        << Qt::endl;
    out << "  Page 0 : " << Pairs(config::ConfigDataText(v.cardTypes, configWord)) << Qt::endl;
    QStringList cards;
    // Card type i is listed when bit i of cardTypes is set.
    for (int i = 0; i < config::CardTypeItems().size(); ++i)
        if (v.cardTypes >> i & 1)
            cards << config::CardTypeName(i);
    out << "    types de cartes : "
        << (cards.isEmpty() ? QStringLiteral("aucun") : cards.join(QStringLiteral(", "))) << Qt::endl;
    out << "    " << c.LocationCaption() << " : " << (v.cardTypes & config::kLocationBit ? "oui" : "non")
        << Qt::endl;
    QStringList options;
    // The list uses v.configWord, so the bit added for older firmware appears only through the
    // note line.
    for (const config::ConfigPanel::OptionBox &box : c.OptionBoxes())
        if (v.configWord >> box.bit & 1)
            options << QStringLiteral("%1 (bit %2)").arg(box.caption).arg(box.bit);
    out << "    options : "
        << (options.isEmpty() ? QStringLiteral("aucune") : options.join(QStringLiteral(", "))) << Qt::endl;
    if (bitTwoAdded)
        out << "    (avec le bit 2 : temps de gache sur un firmware antérieur à 535)" << Qt::endl;
    if (v.leds)
        out << "  Page 2 (LEDs) : " << v.leds->toUpper() << Qt::endl;
    if (v.strikeTimes)
        out << QStringLiteral("  Page 1 (temps de gache) : %1 s / %2 s")
                   .arg(v.strikeTimes->strike1)
                   .arg(v.strikeTimes->strike2)
            << Qt::endl;
    // Without --centres, an empty text is parsed. A kind other than Clear or Write prints "aucun".
    const config::CentresList centres = config::ParseCentres(v.centres.value_or(QString()));
    out << "  Centres : ";
    if (centres.kind == config::CentresList::Kind::Clear)
        out << "effacement de la liste du lecteur";
    else if (centres.kind == config::CentresList::Kind::Write)
        out << BytesToHex(centres.data)
                   .replace(QRegularExpression(QStringLiteral("(.{4})(?!$)")), QStringLiteral("\\1, "));
    else
        out << "aucun";
    out << Qt::endl;
    out << "  Ensuite : "
        << (v.after == config::AfterWrite::Reboot ? "redémarrage du lecteur"
                                                  : "relecture de la configuration")
        << Qt::endl;
}

// Input is parsed before the session opens, so input errors never contact the reader. The readout
// fills the controls before BuildValues reads them. Then come the strike correction, the plan and
// the confirmation, and the write happens last.
int RunWriteConfig(Context &ctx)
{
    int exit = kExitOk;
    const std::optional<Request> request = ParseRequest(ctx, exit);
    if (!request)
        return exit;
    // --yes is passed to the session, as OnReader passes true to the session it opens.
    ReaderSession session(ctx, request->args.has("--yes"));
    if (const int opened = session.open(ReaderSession::Need::Readout); opened != kExitOk)
        return opened;
    // A bootloader reader is refused before any value is built.
    if (session.form().readers.IsBootloader())
        return ctx.failure(QStringLiteral("écriture non disponible pour ce lecteur (bootloader)"));
    config::ConfigPanel &c = session.form().config;
    config::ConfigValues values;
    if (const int built = BuildValues(ctx, c, *request, values); built != kExitOk)
        return built;

    // The strike times a technician would be asked to correct: corrected unless kept.
    if (values.strikeTimes && config::StrikeTimesUnusual(*values.strikeTimes) &&
        !request->args.has("--keep-strike") &&
        session.dialogs().warning(config::StrikeTimesQuestion(*values.strikeTimes),
                                  ui::DialogButton::Ok | ui::DialogButton::Cancel) == ui::DialogButton::Ok)
        values.strikeTimes = config::kUsualStrikeTimes;

    // With --json the plan goes with the prompts: stdout holds the result alone.
    PrintPlan(ctx.global.json ? ctx.err : ctx.out, session.form(), session, values);
    // Declining the confirmation ends the command with a failure, and nothing is written.
    if (!session.dialogs().confirm(QStringLiteral("Ecrire la configuration dans le lecteur ?")))
        return ctx.failure(QStringLiteral("écriture annulée"));

    // Writes the values and reports the confirmed pages, the failures and, when not ok, a reason.
    const config::ConfigWrite result = c.WriteConfiguration(values);
    if (ctx.global.json) {
        QJsonObject o{{"ok", result.ok},
                      {"confirmed", QJsonArray::fromStringList(result.confirmed)},
                      {"failures", QJsonArray::fromStringList(result.failures)}};
        // In JSON mode the result is printed even when the write failed; the failure reason then
        // follows on stderr.
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else if (result.ok) {
        // Text mode prints a tab-separated line with the number of confirmed entries.
        ctx.out << "configuration écrite\t" << result.confirmed.size() << Qt::endl;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("write-config : ") + result.reason);
    return kExitOk;
}

// Binds the name "write-config", its summary, kUsage and RunWriteConfig at namespace scope.
const SubcommandRegistration registration(
    {"write-config", "écrire la configuration d'un lecteur (options, cartes, gaches, LEDs, centres)", kUsage,
     RunWriteConfig});

} // namespace

} // namespace cli
