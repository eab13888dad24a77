// readerctl listage, version and scan: the Listage, the version and configuration readout
// of one reader, and the broadcast search of the IP readers' modules: the operations of the
// reader discovery, their typed results printed (the engine's log on stderr).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "fleet/Target.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "shell/Tool.h"

namespace cli {

namespace {

// Help text for listage; its default UDP port of 30718 is the same value UdpPort returns when
// --udp-port is absent.
const char kListageUsage[] =
    R"(Usage : readerctl listage [--usb] [--com] [--ip] [--fmi] [--udp-port N] [--json]

Recherche les lecteurs (Listage) sur les liaisons cochées : USB, ports série, IP (recherche
broadcast des modules puis listage de chaque lecteur). Sans liaison donnée, les trois.
  --fmi          Listage + FMI (listage FMI là où le listage ordinaire n'a rien trouvé)
  --udp-port N   port UDP des modules (30718 par défaut)
Affiche une ligne par lecteur : libellé, numéro, liaison, nom, FMI.
Code de sortie 0 quand au moins un lecteur a répondu, 1 sinon.
)";

const char kVersionUsage[] =
    R"(Usage : readerctl version (--ip ADRESSE | --com PORT | --usb) [--reader N] [--json]

Sélectionne le lecteur N (1 par défaut) sur la liaison donnée, le synchronise (sauf
--no-sync), lit sa version et ses pages de configuration 0 à 6 et affiche les lignes
"Info lecteur". Avec --json : version, type, build, types de cartes, options par libellé,
temps de gâche, LEDs, centres, MAC, réseau.
PORT : COMn, n ou le chemin du port (/dev/ttyUSB0).
Code de sortie 0 quand la version a été lue, 1 si le lecteur ne répond pas.
)";

const char kScanUsage[] = R"(Usage : readerctl scan [--udp-port N] [--json]

Recherche broadcast des modules série-Ethernet sur chaque interface réseau autorisée
(Scan IP) ; affiche l'adresse et la MAC de chaque module qui a répondu.
Code de sortie 0 quand au moins un module a répondu, 1 sinon.
)";

// The command's context with the log lines sent to stderr, so that stdout holds the result
// alone (the table, the "Info lecteur" lines or the JSON object).
Context LogsOnStderr(Context &ctx)
{
    // The copy keeps the global options and arguments but puts the error stream in both stream
    // slots, so anything written through it lands on stderr while the caller's ctx still writes
    // results to stdout.
    return Context{ctx.global, ctx.args, ctx.err, ctx.err};
}

// Writes indented JSON and flushes at once, so the object is fully out before the command returns
// its exit code.
void Print(Context &ctx, const QJsonObject &o)
{
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    ctx.out.flush();
}

// Parses the command's own options and refuses any positional argument; on either error it sets
// exit through usageError and returns nullopt. Example: "listage foo" gives "listage : argument
// inattendu : foo".
std::optional<ParsedArgs> Options(Context &ctx, const char *command, std::initializer_list<OptionSpec> specs,
                                  int &exit)
{
    QString error;
    auto parsed = ParseOptions(ctx.args, specs, error);
    if (!parsed) {
        exit = ctx.usageError(QStringLiteral("%1 : %2").arg(QLatin1String(command), error));
        return std::nullopt;
    }
    if (!parsed->positionals.isEmpty()) {
        exit = ctx.usageError(QStringLiteral("%1 : argument inattendu : %2")
                                  .arg(QLatin1String(command), parsed->positionals.first()));
        return std::nullopt;
    }
    return parsed;
}

// The module port of --udp-port; 0 after a usage error.
quint16 UdpPort(Context &ctx, const ParsedArgs &args, int &exit)
{
    if (!args.has("--udp-port"))
        return 30718;
    bool ok = false;
    const int port = args.value("--udp-port").toInt(&ok);
    // Port 0 is rejected along with anything past 65535, so the 0 this function returns can only
    // mean a usage error. Example: "--udp-port 70000" sets exit and returns 0.
    if (!ok || port < 1 || port > 65535) {
        exit = ctx.usageError(QStringLiteral("port UDP invalide : %1").arg(args.value("--udp-port")));
        return 0;
    }
    return quint16(port);
}

// Anything that is neither IP nor USB is taken as a serial port number: its serial name, then the
// device path in parentheses when SerialPorts knows one, or the name alone.
QString LinkText(const TLecteur &e)
{
    if (e.Liaison == LINK_IP)
        return QStringLiteral("IP ") + e.AdresseIP;
    if (e.Liaison == LINK_USB)
        return QStringLiteral("USB");
    const QString path = SerialPorts::pathFor(e.Liaison);
    return SerialPorts::nameFor(e.Liaison) +
           (path.isEmpty() ? QString() : QStringLiteral(" (") + path + u')');
}

int RunListage(Context &ctx)
{
    int exit = kExitOk;
    const auto args = Options(
        ctx, "listage", {{"--com", false}, {"--ip", false}, {"--fmi", false}, {"--udp-port", true}}, exit);
    if (!args)
        return exit;
    const quint16 port = UdpPort(ctx, *args, exit);
    if (!port)
        return exit;
    // The --usb flag comes from the global options and the other two from listage's own. When none
    // is given, every link is searched; "--com" alone searches the serial ports only.
    const bool any = ctx.global.usb || args->has("--com") || args->has("--ip");
    readers::ListageRequest request;
    request.links.usb = ctx.global.usb || !any;
    request.links.com = args->has("--com") || !any;
    request.links.ip = args->has("--ip") || !any;
    request.fmi = args->has("--fmi");
    // A global --ip ADDR or --com PORT: the search of that link only. A bare --usb is one of
    // the links searched (listage --ip --com --usb searches all three).
    if ((!ctx.global.ip.isEmpty() || !ctx.global.com.isEmpty()) &&
        !KeepSearchToGlobalLink(ctx, request.links, request.ipAddress, request.comPort, exit))
        return exit;

    Context logs = LogsOnStderr(ctx);
    ReaderSession session(logs, true);
    session.useLinks(request.links);
    readers::ReadersPanel &r = session.form().readers;
    // Set before FindReaders so that the module broadcast uses the --udp-port value.
    r.state.searchPort = port;
    const readers::ListageResult found = r.FindReaders(request);

    const QList<TLecteur> &table = found.readers;
    if (ctx.global.json) {
        QJsonArray readers;
        for (int i = 0; i < table.size(); ++i) {
            const TLecteur &e = table[i];
            // Labels are read by index beside the table; QList::value gives an empty string when
            // there are fewer labels than readers.
            readers.append(QJsonObject{{"label", found.labels.value(i)},
                                       {"number", e.Numero},
                                       {"link", LinkText(e)},
                                       {"linkKind", e.Liaison},
                                       {"name", e.Nom},
                                       {"fmi", e.Fmi},
                                       {"mini", e.Mini},
                                       {"ip", e.AdresseIP}});
        }
        Print(ctx, QJsonObject{{"count", int(table.size())}, {"readers", readers}});
    } else {
        // Tab-separated header, printed even when nothing was found, so on failure stdout holds
        // the header alone.
        ctx.out << "lecteur\tnuméro\tliaison\tnom\tfmi\n";
        for (int i = 0; i < table.size(); ++i) {
            const TLecteur &e = table[i];
            ctx.out << found.labels.value(i) << '\t' << e.Numero << '\t' << LinkText(e) << '\t' << e.Nom
                    << '\t' << (e.Fmi ? "oui" : "non") << '\n';
        }
    }
    ctx.out.flush();
    // The result's boolean decides the exit code; the table is printed before the failure reason
    // is reported.
    return found ? kExitOk : ctx.failure(QStringLiteral("listage : ") + found.reason);
}

int RunVersion(Context &ctx)
{
    int exit = kExitOk;
    // Version has no options of its own: the link and reader number come from the global options,
    // and only the parser's checks and the positional check apply here.
    if (!Options(ctx, "version", {}, exit))
        return exit;
    Context logs = LogsOnStderr(ctx);
    ReaderSession session(logs, true);
    // A non-OK code from open (link not opened, reader silent, readout not read) is returned
    // unchanged.
    if (const int code = session.open(ReaderSession::Need::Readout); code != kExitOk)
        return code;
    const readers::Readout &readout = session.readout();
    // The JSON path builds its object from the form and the readout through fleet::ReadoutJson;
    // the text path prints the readout's info lines one per line.
    if (ctx.global.json)
        Print(ctx, fleet::ReadoutJson(session.form(), readout));
    else
        for (const QString &l : readout.infoLines)
            ctx.out << l << '\n';
    ctx.out.flush();
    return kExitOk;
}

int RunScan(Context &ctx)
{
    int exit = kExitOk;
    const auto args = Options(ctx, "scan", {{"--udp-port", true}}, exit);
    if (!args)
        return exit;
    const quint16 port = UdpPort(ctx, *args, exit);
    if (!port)
        return exit;
    Context logs = LogsOnStderr(ctx);
    ReaderSession session(logs, true);
    session.useLinks({false, false, true});
    readers::ReadersPanel &r = session.form().readers;
    r.state.searchPort = port;
    const readers::ModuleScan scan = r.ScanModules();
    QJsonArray modules;
    // In JSON mode the modules are gathered and printed later as one object with their count; in
    // text mode each module is printed as a tab-separated address and MAC line inside the loop.
    for (const readers::FoundModule &m : scan.modules) {
        if (ctx.global.json)
            modules.append(QJsonObject{{"address", m.address}, {"mac", m.mac}});
        else
            ctx.out << m.address << '\t' << m.mac << '\n';
    }
    if (ctx.global.json)
        Print(ctx, QJsonObject{{"count", int(scan.modules.size())}, {"modules", modules}});
    ctx.out.flush();
    // Modules already printed stay on stdout even when the scan reports a failure reason.
    return scan ? kExitOk : ctx.failure(QStringLiteral("scan : ") + scan.reason);
}

// Namespace-scope registrations that pair each subcommand name with its one-line summary, its
// usage text and its runner.
const SubcommandRegistration kListage({"listage", "recherche les lecteurs (USB, ports série, IP)",
                                       kListageUsage, RunListage});
const SubcommandRegistration kVersion({"version", "lit la version et la configuration d'un lecteur",
                                       kVersionUsage, RunVersion});
const SubcommandRegistration kScan({"scan", "recherche broadcast des modules des lecteurs IP", kScanUsage,
                                    RunScan});

} // namespace

} // namespace cli
