// readerctl inventory: the Listage, then the readout of every reader found (IP readers in
// parallel, the others one after another), one record per reader.
#include <QJsonArray>

#include "FleetCli.h"
#include "ReaderSession.h"
#include "fleet/Inventory.h"
#include "fleet/Profile.h"

namespace cli {

namespace {

const char kUsage[] =
    R"(Usage : readerctl inventory [--usb] [--com] [--ip] [--fmi] [--udp-port N] [--parallel N]
                           [--out FICHIER.json|FICHIER.csv] [--json]

Inventaire du site : Listage sur les liaisons données (sans liaison : les trois), puis
lecture de la version et de la configuration de chaque lecteur trouvé. Les lecteurs IP
sont lus en parallèle (N à la fois, 32 par défaut), chacun sur sa propre connexion ; les
lecteurs USB et série l'un après l'autre. Une ligne par lecteur sur la sortie d'erreur.
Un enregistrement par lecteur : liaison, adresse, MAC, numéro, type, version, build, FMI,
options par libellé, types de cartes, temps de gache, LEDs, centres, réseau, antenne.
  --out FICHIER  écrit l'inventaire (JSON, ou CSV pour un nom en .csv)
Code de sortie 0 quand chaque lecteur trouvé a été lu, 1 sinon (ou aucun lecteur).
)";

int RunInventory(Context &ctx)
{
    int exit = kExitOk;
    // --usb is not listed here; it comes from the global options, read below.
    const auto args = FleetOptions(ctx, "inventory",
                                   {{"--com", false},
                                    {"--ip", false},
                                    {"--fmi", false},
                                    {"--udp-port", true},
                                    {"--parallel", true},
                                    {"--out", true}},
                                   0, exit);
    if (!args)
        return exit;
    fleet::ListageChoice choice;
    choice.usb = ctx.global.usb;
    choice.com = args->has("--com");
    choice.ip = args->has("--ip");
    choice.fmi = args->has("--fmi");
    // Reader protection stays on unless the global no-sync option is set.
    choice.tool.protection = !ctx.global.noSync;
    // A global --ip ADDR, --com PORT or --usb: the search of that link only.
    if (!ctx.global.ip.isEmpty() || !ctx.global.com.isEmpty()) {
        engine::LinkChoice links;
        // KeepSearchToGlobalLink fills the address or port and the link flags, which replace the
        // per-link flags read above.
        if (!KeepSearchToGlobalLink(ctx, links, choice.ipAddress, choice.comPort, exit))
            return exit;
        choice.usb = links.usb;
        choice.com = links.com;
        choice.ip = links.ip;
    }
    if (args->has("--udp-port")) {
        bool ok = false;
        const int port = args->value("--udp-port").toInt(&ok);
        // Rejects non-numbers and values outside 1..65535, so "0" or "70000" is a usage error.
        if (!ok || port < 1 || port > 65535)
            return ctx.usageError(QStringLiteral("port UDP invalide : %1").arg(args->value("--udp-port")));
        choice.udpPort = quint16(port);
    }
    // A 0 result means an error whose code is already in exit.
    const int parallel = ParallelOption(ctx, *args, fleet::kDefaultParallel, exit);
    if (!parallel)
        return exit;
    const QString out = args->value("--out");
    if (!out.isEmpty() && !OutputFileUsable(ctx, QStringLiteral("inventory"), out, exit))
        return exit;

    // Listage log lines reach stderr only with debug logging; otherwise an empty function is
    // passed.
    const bool logs = ctx.global.log == LogChoice::Debug || ctx.global.log == LogChoice::Both;
    const QList<fleet::Target> targets =
        fleet::Discover(choice, logs ? [&ctx](const QString &l) { ctx.err << l << Qt::endl; }
                                     : std::function<void(const QString &)>());
    // The count goes to stderr so stdout holds only the table or the JSON.
    ctx.err << QStringLiteral("Listage : %1 lecteur(s)").arg(targets.size()) << Qt::endl;
    const std::vector<fleet::Outcome> outcomes = RunOnReaders(ctx, targets, fleet::ReadoutJob(), parallel);
    // The table below reads targets[i] beside records[i], so it relies on one record per target,
    // in the same order.
    const QList<QJsonObject> records = fleet::Records(targets, outcomes);

    if (!out.isEmpty()) {
        QString error;
        // The .csv test ignores case, so SITE.CSV gives CSV; any other name gives JSON.
        const QByteArray text = out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                                    ? fleet::InventoryCsv(records)
                                    : fleet::InventoryJson(records);
        // The file is written before anything is printed; a write failure returns without the
        // table.
        if (!fleet::WriteFileAtomically(out, text, &error))
            return ctx.failure(error);
    }
    int failed = 0;
    for (const fleet::Outcome &o : outcomes)
        failed += o.ok ? 0 : 1;
    if (ctx.global.json) {
        QJsonArray readers;
        for (const QJsonObject &r : records)
            readers.append(r);
        PrintJson(ctx, QJsonObject{{"count", int(records.size())}, {"failed", failed}, {"readers", readers}});
    } else {
        ctx.out << "lecteur\ttype\tversion\tbuild\tmac\n";
        for (int i = 0; i < records.size(); ++i) {
            const QJsonObject &r = records[i];
            ctx.out << targets[i].label() << '\t';
            // A reader that could not be read shows its error in place of the four columns.
            if (r.contains("error"))
                ctx.out << "erreur : " << r["error"].toString() << '\n';
            else
                ctx.out << r["kind"].toString() << '\t' << r["version"].toString() << '\t'
                        << r["build"].toInt() << '\t' << r["mac"].toString() << '\n';
        }
        ctx.out.flush();
    }
    // Output is printed first; an empty Listage or any unread reader then turns the exit into a
    // failure.
    if (records.isEmpty())
        return ctx.failure(QStringLiteral("inventaire : aucun lecteur trouvé"));
    if (failed > 0)
        return ctx.failure(
            QStringLiteral("inventaire : %1 lecteur(s) sur %2 non lu(s)").arg(failed).arg(records.size()));
    return kExitOk;
}

const SubcommandRegistration registration({"inventory",
                                           "inventaire du site : listage puis lecture de chaque lecteur",
                                           kUsage, RunInventory});

} // namespace

} // namespace cli
