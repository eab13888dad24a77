/*
 * Parses the readerctl command line and hands it to one registered subcommand. Each subcommand
 * file adds itself to a name-sorted table through a static SubcommandRegistration, and Run looks
 * the name up there. Run reads the arguments in one pass. It puts global options (link, reader
 * number, log, json, help, version) into the Context, and passes everything after the subcommand
 * name into ctx.args. Once the link choice and the tool settings are checked, Run installs the
 * interruption handler, runs the job and maps an interruption to exit 130. With --json, a failed
 * job that printed nothing gets a fallback document built from the last message failure() stored.
 */
#include "Cli.h"

#include "CountingOutput.h"
#include "Interruption.h"
#include "platform/Settings.h"
#include "platform/UserFiles.h"
#include "platform/Version.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace cli {

namespace {

// The last reason failure() wrote, whichever context wrote it (a --json failure document
// gives it as its error).
QString lastFailure;

// What went to the output so far, in bytes; -1 when that cannot be known.
qint64 Printed(QTextStream &out)
{
    // Flushing first pushes text still buffered in the QTextStream down to the device, so a result
    // written but not yet flushed is counted as printed.
    out.flush();
    // Only a CountingOutput device keeps a byte count; any other device gives -1, which turns off
    // the --json fallback document in Run.
    const auto *counting = dynamic_cast<const CountingOutput *>(out.device());
    return counting ? counting->written() : -1;
}

// A function-local static is built on first use, so it exists before any SubcommandRegistration in
// another file inserts into it, whatever order static objects are initialised in across files.
std::vector<Subcommand> &table()
{
    static std::vector<Subcommand> subcommands;
    return subcommands;
}

// Linear search by exact name; null for an unknown name. The pointer is into the table, so it
// stays valid only while no registration inserts after the lookup.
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
    // The table is sorted by name, so subcommands are listed alphabetically, each name padded to
    // 12 columns before its one-line help.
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
           "saisie,\n"
           "130 interrompu (Ctrl+C ou SIGTERM : la commande s'arrête à l'étape suivante et dit ce qu'elle a "
           "fait).\n";
}

// One example per subcommand, shown at the end of its help (the addresses are examples).
struct Example {
    const char *subcommand;
    const char *line;
};
// Matched by name in printSubcommandHelp: a subcommand without an entry gets no example line, and
// a name listed twice would print two.
constexpr Example kExamples[] = {
    {"beep", "readerctl beep --ip 10.0.0.21 --count 3"},
    {"ble", "readerctl ble get --ip 10.0.0.21 --json"},
    {"bootloader", "readerctl bootloader --com /dev/ttyUSB0 --reader 4"},
    {"card", "readerctl card client-write --ip 10.0.0.21 --last-name Dupont --first-name Jean --sessions 12"},
    {"centres", "readerctl centres write 1000 2962 --ip 10.0.0.21"},
    {"chronos", "readerctl chronos --ip 10.0.0.21 --command Bip --count 50 --out temps.csv"},
    {"clock", "readerctl clock set --now --ip 10.0.0.21"},
    {"config", "readerctl config save --ip 10.0.0.21 --out profil.json"},
    {"display", "readerctl display text \"Bonjour\" --color vert --time 5 --ip 10.0.0.21"},
    {"firmware", "readerctl firmware --ip 10.0.0.21 lecteur-5.91.fGovl --yes"},
    {"fleet", "readerctl fleet firmware lecteur-5.91.fGovl --inventory parc.json --parallel 4 --yes"},
    {"frame", "readerctl frame encode 0111000008"},
    {"inventory", "readerctl inventory --ip --out parc.json"},
    {"listage", "readerctl listage --com --ip"},
    {"number", "readerctl number --ip 10.0.0.21 7"},
    {"passages", "readerctl passages --memory --ip 10.0.0.21 --json"},
    {"playlist", "readerctl playlist commandes.csv --ip 10.0.0.21 --continue"},
    {"reboot", "readerctl reboot --ip 10.0.0.21"},
    {"scan", "readerctl scan --json"},
    {"send", "readerctl --ip 10.0.0.21 send :37:00:02:00"},
    {"server", "readerctl server --port 8889 --json"},
    {"strike", "readerctl strike --ip 10.0.0.21 --time 5"},
    {"test", "readerctl test loop --ip 10.0.0.21 --command Bip --count 100 --continue"},
    {"udp", "readerctl udp info --mac 00:20:4A:12:34:56"},
    {"version", "readerctl version --ip 10.0.0.21 --json"},
    {"wifi", "readerctl wifi --ip 10.0.0.21 MonReseau --password-file secret.txt"},
    {"write-config", "readerctl write-config --ip 10.0.0.21 --set Coupleur,Douche --yes"},
    {"xport", "readerctl xport --ip 10.0.0.21 --new-ip 10.0.0.22"},
};

// A subcommand's help: its usage, then what every subcommand shares and its example.
void printSubcommandHelp(QTextStream &out, const Subcommand &s)
{
    const QString usage = QString::fromUtf8(s.usage);
    out << usage;
    out << "\n"
           "Options générales (avant ou après la sous-commande) : --ip ADRESSE, --com PORT, --usb,\n"
           "--reader N, --no-sync, --log main|debug|both, --quiet, --json (readerctl --help).\n";
    // A usage text that already states its exit codes, under either heading, skips the generic
    // line so they are not given twice; kDisplayUsage contains "Code de sortie", so only the 130
    // line follows it.
    if (!usage.contains(QStringLiteral("Code de sortie")) && !usage.contains(QStringLiteral("Codes de sortie")))
        out << "Codes de sortie : 0 succès, 1 échec du lecteur ou de la commande, 2 erreur de saisie.\n";
    out << "Code de sortie 130 : interrompu (Ctrl+C ou SIGTERM) ; ce qui a été fait est affiché.\n";
    for (const Example &e : kExamples)
        if (QLatin1String(e.subcommand) == QLatin1String(s.name))
            out << "Exemple : " << QString::fromUtf8(e.line) << '\n';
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
    // Exact name, or name immediately followed by '=': "--log=both" matches "--log", while
    // "--logs" and "--reader2" do not.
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
    // Kept in the file-wide lastFailure so that Run can put the reason into the --json fallback
    // document after the job returns.
    lastFailure = message;
    err << "readerctl : " << message << Qt::endl;
    return kExitFailed;
}

void Context::note(const QString &message)
{
    err << "readerctl : " << message << Qt::endl;
}

// Base-10 parse. Text that is not a number, or that lies outside [min, max], prints the usage
// error, stores kExitUsage in exit and yields nothing: "300" with 0 to 255 prints "<what> invalide
// : 300 (0 à 255)".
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

bool OutputFileUsable(Context &ctx, const QString &command, const QString &path, int &exit)
{
    // An empty problem text means the file can be written.
    const QString problem = WritableFileProblem(path);
    if (problem.isEmpty())
        return true;
    exit = ctx.usageError(command + QStringLiteral(" : ") + problem);
    return false;
}

bool OutputFolderUsable(Context &ctx, const QString &command, const QString &folder, int &exit)
{
    // The folder, or the nearest one above it that exists (where the job creates it).
    QString existing = QFileInfo(folder).absoluteFilePath();
    // Climbs to the nearest folder that exists, stopping at the root, whose absolutePath is
    // itself. For "out/a/b" where only "out" exists, "out" is the one checked.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    QString problem = WritableFolderProblem(existing);
    if (problem.isEmpty())
        return true;
    // When an ancestor was checked instead of the folder itself, the message says the requested
    // folder cannot be created.
    if (existing != QFileInfo(folder).absoluteFilePath())
        problem = QStringLiteral("impossible de créer le dossier « %1 » : %2").arg(folder, problem);
    exit = ctx.usageError(command + QStringLiteral(" : ") + problem);
    return false;
}

SubcommandRegistration::SubcommandRegistration(const Subcommand &subcommand)
{
    auto &subcommands = table();
    // lower_bound keeps the table sorted at every insertion, so the order does not depend on which
    // file registers first. A duplicate name is inserted before the existing entry, and both are
    // kept.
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

    // Drops the program name.
    const QStringList args = arguments.mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // After "--", every argument goes to the subcommand unchanged, even ones that look like
        // global options.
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
        // Passed through without being added to links, so "listage --com --ip" is not rejected as
        // two links.
        if (linkFlag) {
            ctx.args << arg;
            continue;
        }
        if (given) {
            const auto value = optionValue(args, i, QLatin1String(given));
            // No value when the option is last; an empty value for "--ip=". "--reader --json"
            // takes "--json" as its value and then fails the number check.
            if (!value || value->isEmpty())
                return ctx.usageError(
                    QStringLiteral("l'option %1 attend une valeur").arg(QLatin1String(given)));
            const QLatin1String name(given);
            if (name == QLatin1String("--ip")) {
                if (!isDottedIpv4(*value))
                    return ctx.usageError(QStringLiteral("adresse IP invalide : %1").arg(*value));
                g.ip = *value;
                // links records each kind of link given, so the check after the loop can reject a
                // mix.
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
            // A value option and its value never reach the subcommand-name branch below.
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
            // Before the subcommand name, an unknown dash argument is an error; after it, the
            // argument goes to the subcommand, which decides.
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
    // Repeating the same link counts as one ("--ip A --ip B" keeps the last address), but --ip
    // with --usb or --com is an error.
    links.removeDuplicates();
    if (links.size() > 1)
        return ctx.usageError(QStringLiteral("une seule liaison à la fois : %1").arg(links.join(", ")));

    // --version is answered before --help, and both before the missing-subcommand check; all of
    // them return before any setting is read.
    if (version) {
        out << "readerctl " << ToolVersion() << '\n';
        return kExitOk;
    }
    if (help) {
        if (subcommand)
            printSubcommandHelp(out, *subcommand);
        else
            printHelp(out);
        return kExitOk;
    }
    if (!subcommand)
        return ctx.usageError(QStringLiteral("sous-commande manquante (readerctl --help)"));
    // A setting that could not be read stops every job: the guard or the key would not be
    // the ones meant.
    const QStringList settingErrors = ToolSettings::current().errors;
    // Every invalid setting is reported before returning, not just the first.
    for (const QString &error : settingErrors)
        ctx.usageError(QStringLiteral("réglage invalide : ") + error);
    if (!settingErrors.isEmpty())
        return kExitUsage;
    // Installed only once a job is about to run; help, version and usage errors have already
    // returned.
    InstallInterruption();
    // Taken before the job runs, to compare with the count after it.
    const qint64 printedBefore = Printed(out);
    int code = subcommand->run(ctx);
    // An interruption overrides whatever code the job returned, even success, and replaces
    // lastFailure so that a --json fallback document says the job was interrupted.
    if (Interrupted()) {
        ctx.note(QStringLiteral("%1 : interrompu").arg(QLatin1String(subcommand->name)));
        code = kExitInterrupted;
        lastFailure = QStringLiteral("%1 : interrompu").arg(QLatin1String(subcommand->name));
    }
    // With --json, a job that failed before printing its result still prints one document.
    if (g.json && (code == kExitFailed || code == kExitInterrupted) && printedBefore >= 0 &&
        Printed(out) == printedBefore) {
        // Both names of the verdict the subcommands' documents use.
        const QJsonObject failed{{QStringLiteral("ok"), false},
                                 {QStringLiteral("success"), false},
                                 {QStringLiteral("exit"), code},
                                 {QStringLiteral("error"), lastFailure}};
        // Printed only when the byte count is known and nothing was written since the job started.
        // A job that printed its own document is not followed by a second one, and a usage error
        // (exit 2) gets none.
        out << QJsonDocument(failed).toJson(QJsonDocument::Compact) << '\n';
        out.flush();
    }
    return code;
}

} // namespace cli
