// readerctl number, centres, wifi, ble: the reader's number (with a card), its authorised
// centres, its Wi-Fi credentials and its Bluetooth levels, as the window writes them.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "config/Operations.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// The password is one line; a Wi-Fi password has at most 63 characters, nothing beyond this
// is read.
constexpr qint64 kMaxPasswordLine = 1024;

// Implements four reader subcommands: numbering a reader with a card, writing or clearing the
// authorised centres, writing Wi-Fi credentials, and reading or setting Bluetooth levels. Each Run
// function follows the same order. It checks its arguments completely before a ReaderSession is
// built, so a usage error never opens a link. It then opens the reader and calls one method of the
// form's config panel. Finally it prints either a compact JSON document or a tab-separated line
// and maps a refusal to ctx.failure. The SubcommandRegistration objects at the end tie each name,
// summary and usage text to its Run function.
const char kNumberUsage[] =
    R"(Usage : readerctl number (--ip ADRESSE | --com PORT | --usb) [--reader N] NOUVEAU

Donne le numéro NOUVEAU au lecteur auquel on présente une carte (bouton « Numéroter ») :
1 à 128 pour un lecteur, 129 à 252 pour l'antenne active du lecteur NOUVEAU - 128. Le
lecteur attend la carte (« Passez une carte »), puis un listage suit.
Avec --json : le résultat en un document JSON.
Code de sortie : 0 lecteur numéroté, 1 pas de carte ou numéro refusé, 2 erreur de saisie.
)";

const char kCentresUsage[] =
    R"(Usage : readerctl centres (--ip ADRESSE | --com PORT | --usb) [--reader N] write CENTRE... | clear

write : écrit la liste des centres autorisés (chaque CENTRE en quatre chiffres hexadécimaux,
        120 au plus), comme « Ecrire » à côté de la liste ;
clear : efface la liste du lecteur (« RAZ »).
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kWifiUsage[] =
    R"(Usage : readerctl wifi (--ip ADRESSE | --com PORT | --usb) [--reader N] SSID [--password-file FICHIER] [--yes]

Écrit les identifiants Wi-Fi du lecteur (version 6, « Définir SSID (v6) »). Le mot de passe
est lu dans FICHIER (première ligne) ou demandé sur le terminal, jamais sur la ligne de
commande ; il n'apparaît dans aucun journal. Sur une liaison IP, la protection des trames
ne le protège pas sur le réseau : l'envoi est demandé sur le terminal, ou confirmé par --yes.
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kBleUsage[] =
    R"(Usage : readerctl ble (--ip ADRESSE | --com PORT | --usb) [--reader N] get | set (HAUT [BAS] | --range R) [--json]

get : lit les niveaux Bluetooth (page 8, par le relais A6 pour un gros/aa) ;
set : écrit le niveau haut (détection) HAUT et le niveau bas (oubli) BAS, 0 à 255 ; sans
      BAS, HAUT - 5. Avec --range R (1 à 10), HAUT = (11 - R)² + 74.
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

// Compact keeps the whole document on one line, so each command's JSON output is exactly one line
// followed by endl.
void PrintJson(Context &ctx, const QJsonObject &o)
{
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
}

// When Number yields nothing it has already reported the problem and left the code to return in
// `exit`, which is why `exit` starts at kExitOk and is returned as is.
int RunNumber(Context &ctx)
{
    int exit = kExitOk;
    // Exactly one positional is accepted, so "number 5 6" and a bare "number" are both usage
    // errors.
    if (ctx.args.size() != 1)
        return ctx.usageError(QStringLiteral("number : un nouveau numéro, et un seul"));
    // The 1–252 range covers both halves of the usage text: 1–128 numbers a reader, and 129–252
    // reaches the active antenna of reader NOUVEAU - 128 (for example 130 is the antenna of reader
    // 2).
    const auto number = Number(ctx, QStringLiteral("numéro"), ctx.args.first(), 1, 252, exit);
    if (!number)
        return exit;
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    // NumberReader waits for a card to be presented; its result says whether a card was seen and
    // which number was given.
    const config::Numbering result = session.form().config.NumberReader(*number);
    // With --json the document is printed whether or not the numbering succeeded, and a failure
    // still exits through ctx.failure below; the plain line is printed only on success.
    if (ctx.global.json) {
        PrintJson(ctx, {{"ok", result.ok}, {"number", result.number}, {"cardSeen", result.cardSeen}});
    } else if (result.ok) {
        ctx.out << "lecteur numéroté\t" << *number << Qt::endl;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("number : ") + result.reason);
    return kExitOk;
}

int RunCentres(Context &ctx)
{
    // value(0) gives an empty string when there are no arguments, which falls through to the
    // "write or clear expected" usage error.
    const QString action = ctx.args.value(0);
    const QStringList centres = ctx.args.mid(1);
    // clear takes no centres, and any extra word is reported by name.
    if (action == QLatin1String("clear")) {
        if (!centres.isEmpty())
            return ctx.usageError(
                QStringLiteral("centres clear : argument inattendu : %1").arg(centres.first()));
    } else if (action == QLatin1String("write")) {
        // Each centre must be exactly four hex digits in either case, e.g. "a1B2" passes while
        // "A1B" or "A1B2C" do not. The static keeps the compiled pattern across calls.
        static const QRegularExpression code(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        if (centres.isEmpty())
            return ctx.usageError(QStringLiteral("centres write : au moins un centre"));
        // Every centre is validated before anything is sent, so one bad code rejects the whole
        // list without touching the reader.
        for (const QString &c : centres)
            if (!code.match(c).hasMatch())
                return ctx.usageError(QStringLiteral("centres write : centre invalide : %1 (quatre chiffres "
                                                     "hexadécimaux)")
                                          .arg(c));
    } else {
        return ctx.usageError(QStringLiteral("centres : write ou clear attendu"));
    }
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    // The action is already known to be either clear or write here, so a false value means write.
    const bool clear = action == QLatin1String("clear");
    config::CentresList list;
    if (clear)
        list.kind = config::CentresList::Kind::Clear;
    else
        list = config::ParseCentres(centres.join(QStringLiteral("\r\n")).toUpper());
    const config::CentresWrite result = session.form().config.WriteCentresList(list);
    // As with number, the JSON document appears even on failure, and the plain line only when the
    // reader accepted.
    if (ctx.global.json) {
        PrintJson(ctx, {{"ok", result.ok}, {"cleared", result.cleared}, {"centres", result.centres}});
    } else if (result.ok) {
        ctx.out << (clear ? QStringLiteral("centres effacés")
                          : QStringLiteral("centres écrits\t%1").arg(result.centres))
                << Qt::endl;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("centres : ") + result.reason);
    return kExitOk;
}

// One line typed on the terminal without echo (or read from a pipe).
std::optional<QString> ReadSecret(Context &ctx, const QString &prompt)
{
    // Echo is turned off only for a terminal. From a pipe the line is read as it comes, with no
    // prompt.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        ctx.err << prompt << Qt::flush;
        // The original settings are kept in `saved` so they can be put back after the read,
        // whatever the read returned.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QFile in;
    std::optional<QString> line;
    // Unbuffered: only the password's line is taken, what follows stays for the questions.
    if (in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QByteArray bytes = in.readLine(kMaxPasswordLine);
        // An empty read (end of input) leaves `line` empty, which RunWifi reports as "password not
        // typed". A read line has its CR and LF removed, so "pw\r\n" gives "pw".
        if (!bytes.isEmpty())
            line = QString::fromUtf8(bytes).remove(u'\n').remove(u'\r');
    }
    if (tty) {
        // Echo is restored before the newline is printed, since the user's Enter was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        ctx.err << Qt::endl;
    }
    return line;
}

int RunWifi(Context &ctx)
{
    QString error;
    // --password-file takes a value and --yes is a flag. Every other word is a positional, and
    // exactly one is allowed: the SSID.
    const auto a = ParseOptions(ctx.args, {{"--password-file", true}, {"--yes", false}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("wifi : ") + error);
    if (a->positionals.size() != 1)
        return ctx.usageError(
            QStringLiteral("wifi : un SSID, et un seul (le mot de passe n'est jamais sur la "
                           "ligne de commande)"));
    // Only the SSID is trimmed. The password keeps its inner and outer spaces and only loses line
    // endings.
    const QString ssid = a->positionals.first().trimmed();
    QString password;
    if (a->has("--password-file")) {
        QFile file(a->value("--password-file"));
        if (!file.open(QIODevice::ReadOnly))
            return ctx.usageError(
                QStringLiteral("wifi : fichier illisible : %1").arg(a->value("--password-file")));
        // Only the file's first line is used, read up to kMaxPasswordLine bytes. An empty file
        // gives an empty password, rejected below.
        password = QString::fromUtf8(file.readLine(kMaxPasswordLine)).remove(u'\n').remove(u'\r');
    } else {
        const auto typed = ReadSecret(ctx, QStringLiteral("Mot de passe Wi-Fi : "));
        if (!typed)
            return ctx.usageError(QStringLiteral("wifi : mot de passe non saisi"));
        password = *typed;
    }
    // A password of only spaces counts as empty for this check, though a non-blank password is
    // still sent untrimmed.
    if (ssid.isEmpty() || password.trimmed().isEmpty())
        return ctx.usageError(QStringLiteral("wifi : SSID et mot de passe non vides"));
    // The warning and confirmation apply to IP links only; serial and USB send without asking.
    // With --yes the confirmation is answered in advance.
    if (!ctx.global.ip.isEmpty()) {
        ctx.err << "readerctl : wifi : " << config::kWifiOverIpWarning << Qt::endl;
        TerminalDialogs ask(ctx.err, a->has("--yes"));
        if (!ask.confirm(QStringLiteral("Envoyer les identifiants Wi-Fi ?")))
            return ctx.failure(QStringLiteral("wifi : identifiants non envoyés (--yes pour confirmer)"));
    }
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    const config::WifiWrite result = session.form().config.SetWifi(ssid, password);
    // The local copy of the password is overwritten once the reader has been written, before
    // anything else is printed.
    password.fill(u'\0');
    if (ctx.global.json) {
        PrintJson(ctx, {{"ok", result.ok}, {"ssid", result.ssid}});
    } else if (result.ok) {
        ctx.out << "identifiants Wi-Fi écrits\t" << ssid << Qt::endl;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("wifi : ") + result.reason);
    return kExitOk;
}

int RunBle(Context &ctx)
{
    int exit = kExitOk;
    QString error;
    // Only --range takes a value. The action and the levels are positionals, e.g. "set 180 170".
    const auto a = ParseOptions(ctx.args, {{"--range", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("ble : ") + error);
    const QString action = a->positionals.value(0);
    const QStringList values = a->positionals.mid(1);
    std::optional<int> high, low, range;
    if (action == QLatin1String("get")) {
        // get takes nothing more: neither levels nor --range.
        if (!values.isEmpty() || a->has("--range"))
            return ctx.usageError(QStringLiteral("ble get : argument inattendu"));
    } else if (action == QLatin1String("set")) {
        if (a->has("--range")) {
            if (!values.isEmpty())
                return ctx.usageError(QStringLiteral("ble set : --range ou des niveaux, pas les deux"));
            // --range excludes explicit levels. The range is limited to 1–10.
            if (!(range = Number(ctx, QStringLiteral("portée"), a->value("--range"), 1, 10, exit)))
                return exit;
        } else {
            // One or two levels, each 0–255; the low level is optional.
            if (values.isEmpty() || values.size() > 2)
                return ctx.usageError(QStringLiteral("ble set : HAUT [BAS] ou --range R"));
            if (!(high = Number(ctx, QStringLiteral("niveau haut"), values[0], 0, 255, exit)))
                return exit;
            if (values.size() == 2 &&
                !(low = Number(ctx, QStringLiteral("niveau bas"), values[1], 0, 255, exit)))
                return exit;
        }
    } else {
        return ctx.usageError(QStringLiteral("ble : get ou set attendu"));
    }
    ReaderSession session(ctx, true);
    // Need::Readout makes open read the reader's version and configuration first. A failed readout
    // exits with failure before any get or set.
    if (const int opened = session.open(ReaderSession::Need::Readout); opened != kExitOk)
        return opened;
    config::ConfigPanel &c = session.form().config;
    config::BleLevels result;
    if (action == QLatin1String("get")) {
        result = c.ReadBleLevels();
    } else {
        if (range)
            high = (11 - *range) * (11 - *range) + 74;
        if (!low)
            low = qMax(0, *high - 5);
        result = c.SetBleLevels(*high, *low);
    }
    // Unlike number, centres and wifi, a failure here prints no JSON document, only the reason
    // through ctx.failure.
    if (!result.ok)
        return ctx.failure(QStringLiteral("ble : ") + result.reason);
    if (ctx.global.json) {
        PrintJson(ctx, {{"high", result.high}, {"low", result.low}});
    } else {
        // Formats a level as two upper-case hex digits after a dollar sign: 10 gives "$0A" and 200
        // gives "$C8".
        const auto dollar = [](int level) {
            return QStringLiteral("$%1").arg(level, 2, 16, QLatin1Char('0')).toUpper();
        };
        ctx.out << "haut\t" << result.high << '\t' << dollar(result.high) << "\nbas\t" << result.low << '\t'
                << dollar(result.low) << Qt::endl;
    }
    return kExitOk;
}

// These objects are built during static initialisation and live in the anonymous namespace, so
// nothing else in the program names them.
const SubcommandRegistration numberCommand({"number", "numéroter un lecteur avec une carte", kNumberUsage,
                                            RunNumber});
const SubcommandRegistration centresCommand({"centres", "écrire ou effacer les centres autorisés",
                                             kCentresUsage, RunCentres});
const SubcommandRegistration wifiCommand({"wifi", "écrire les identifiants Wi-Fi d'un lecteur", kWifiUsage,
                                          RunWifi});
const SubcommandRegistration bleCommand({"ble", "lire ou écrire les niveaux Bluetooth", kBleUsage, RunBle});

} // namespace

} // namespace cli
