#include "Cli.h"

#include "platform/Settings.h"
#include "platform/Version.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace cli {

namespace {

std::vector<Subcommand> &table()
{
    static std::vector<Subcommand> subcommands;
    return subcommands;
}

const Subcommand *findSubcommand(const QString &name)
{
    for (const Subcommand &s : Subcommands())
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

void printHelp(QTextStream &out)
{
    out << "Usage : readerctl [options] <sous-commande> [arguments]\n"
           "\n"
           "Sous-commandes :\n";
    for (const Subcommand &s : Subcommands())
        out << "  " << QString::fromLatin1(s.name).leftJustified(12) << ' ' << QString::fromUtf8(s.help)
            << '\n';
    out << "\n"
           "Options générales (avant ou après la sous-commande) :\n"
           "  --ip ADRESSE      lecteur IP (module série-Ethernet, port 10001)\n"
           "  --com PORT        lecteur sur un port série\n"
           "  --usb             lecteur USB\n"
           "  --reader N        numéro du lecteur (0 à 255)\n"
           "  --no-sync         sans protection des trames ni resynchronisation\n"
           "  --log main|debug|both  journal affiché sur la sortie d'erreur (principal, debug ou les deux)\n"
           "  --quiet           aucun journal\n"
           "  --json            résultat en JSON sur la sortie standard\n"
           "  -h, --help        cette aide ; readerctl help <sous-commande> (ou <sous-commande> --help)\n"
           "                    pour le détail\n"
           "  --version         la version de readerctl\n"
           "\n"
           "Codes de sortie : 0 succès, 1 échec du lecteur ou de la commande, 2 erreur d'utilisation ou de "
           "saisie.\n";
}

// Value of an option given as "--name VALUE" or "--name=VALUE"; advances i past it.
std::optional<QString> optionValue(const QStringList &args, qsizetype &i, const QString &name)
{
    const QString &arg = args[i];
    if (arg.startsWith(name + u'='))
        return arg.mid(name.size() + 1);
    if (i + 1 >= args.size())
        return std::nullopt;
    return args[++i];
}

bool isValueOption(const QString &arg, const char *name)
{
    const QLatin1String n(name);
    return arg == n || (arg.startsWith(n) && arg.size() > n.size() && arg[n.size()] == u'=');
}

// Four dotted decimal octets, nothing else (no shorthand forms such as "10.1").
bool isDottedIpv4(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (match.captured(i).toInt() > 255)
            return false;
    return true;
}

} // namespace

int Context::usageError(const QString &message)
{
    err << "readerctl : " << message << Qt::endl;
    return kExitUsage;
}

int Context::failure(const QString &message)
{
    err << "readerctl : " << message << Qt::endl;
    return kExitFailed;
}

void Context::note(const QString &message)
{
    err << "readerctl : " << message << Qt::endl;
}

std::optional<int> Number(Context &ctx, const QString &what, const QString &text, int min, int max, int &exit)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < min || n > max) {
        exit = ctx.usageError(QStringLiteral("%1 invalide : %2 (%3 à %4)").arg(what, text).arg(min).arg(max));
        return std::nullopt;
    }
    return n;
}

SubcommandRegistration::SubcommandRegistration(const Subcommand &subcommand)
{
    auto &subcommands = table();
    const auto at = std::lower_bound(subcommands.begin(), subcommands.end(), subcommand,
                                     [](const Subcommand &a, const Subcommand &b) {
                                         return QLatin1String(a.name) < QLatin1String(b.name);
                                     });
    subcommands.insert(at, subcommand);
}

const std::vector<Subcommand> &Subcommands()
{
    return table();
}

int Run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Context ctx{{}, {}, out, err};
    GlobalOptions &g = ctx.global;
    bool help = false;
    bool version = false;
    const Subcommand *subcommand = nullptr;
    QStringList links;

    const QStringList args = arguments.mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == "--") {
            ctx.args << args.mid(i + 1);
            break;
        }
        const char *valueOptions[] = {"--ip", "--com", "--reader", "--log"};
        const char *given = nullptr;
        for (const char *name : valueOptions)
            if (isValueOption(arg, name))
                given = name;
        // "--ip" and "--com" without a value (last, or followed by another option) are the
        // subcommand's own flags (readerctl listage --com --ip).
        const bool linkFlag = given &&
                              (QLatin1String(given) == QLatin1String("--ip") ||
                               QLatin1String(given) == QLatin1String("--com")) &&
                              arg == QLatin1String(given) &&
                              (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")));
        if (linkFlag) {
            ctx.args << arg;
            continue;
        }
        if (given) {
            const auto value = optionValue(args, i, QLatin1String(given));
            if (!value || value->isEmpty())
                return ctx.usageError(
                    QStringLiteral("l'option %1 attend une valeur").arg(QLatin1String(given)));
            const QLatin1String name(given);
            if (name == QLatin1String("--ip")) {
                if (!isDottedIpv4(*value))
                    return ctx.usageError(QStringLiteral("adresse IP invalide : %1").arg(*value));
                g.ip = *value;
                links << "--ip";
            } else if (name == QLatin1String("--com")) {
                g.com = *value;
                links << "--com";
            } else if (name == QLatin1String("--reader")) {
                bool ok = false;
                const int n = value->toInt(&ok, 10);
                if (!ok || n < 0 || n > 255)
                    return ctx.usageError(
                        QStringLiteral("numéro de lecteur invalide : %1 (0 à 255)").arg(*value));
                g.reader = n;
            } else {
                if (*value == "main")
                    g.log = LogChoice::Main;
                else if (*value == "debug")
                    g.log = LogChoice::Debug;
                else if (*value == "both")
                    g.log = LogChoice::Both;
                else
                    return ctx.usageError(
                        QStringLiteral("valeur de --log invalide : %1 (main, debug ou both)").arg(*value));
            }
            continue;
        }
        if (arg == "--usb") {
            g.usb = true;
            links << "--usb";
        } else if (arg == "--no-sync") {
            g.noSync = true;
        } else if (arg == "--quiet") {
            g.log = LogChoice::None;
        } else if (arg == "--json") {
            g.json = true;
        } else if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version" && !subcommand) {
            // Before a subcommand only: "card config-card --version N" is the card's.
            version = true;
        } else if (!subcommand && !help && arg == "help") {
            // "readerctl help [SUBCOMMAND]" is "readerctl [SUBCOMMAND] --help".
            help = true;
        } else if (!subcommand) {
            if (arg.startsWith(u'-'))
                return ctx.usageError(QStringLiteral("option inconnue : %1 (readerctl --help)").arg(arg));
            subcommand = findSubcommand(arg);
            if (!subcommand)
                return ctx.usageError(
                    QStringLiteral("sous-commande inconnue : %1 (readerctl --help)").arg(arg));
        } else {
            ctx.args << arg;
        }
    }
    links.removeDuplicates();
    if (links.size() > 1)
        return ctx.usageError(QStringLiteral("une seule liaison à la fois : %1").arg(links.join(", ")));

    if (version) {
        out << "readerctl " << ToolVersion() << '\n';
        return kExitOk;
    }
    if (help) {
        if (subcommand)
            out << QString::fromUtf8(subcommand->usage);
        else
            printHelp(out);
        return kExitOk;
    }
    if (!subcommand)
        return ctx.usageError(QStringLiteral("sous-commande manquante (readerctl --help)"));
    // A setting that could not be read stops every job: the guard or the key would not be
    // the ones meant.
    const QStringList settingErrors = ToolSettings::current().errors;
    for (const QString &error : settingErrors)
        ctx.usageError(QStringLiteral("réglage invalide : ") + error);
    if (!settingErrors.isEmpty())
        return kExitUsage;
    return subcommand->run(ctx);
}

} // namespace cli
