// readerctl test rw|echo|loop, playlist and chronos: the loops of the "Tests" tab, the
// command playlist and the response-time statistics, on the reader of the link options.
#include <QFileInfo>
#include <QJsonArray>

#include "ReaderSession.h"
#include "ToolsCommands.h"
#include "engine/ResponseTimes.h"
#include "platform/UserFiles.h"
#include "shell/TfPrincipale.h"
#include "tools/ChronosData.h"
#include "tools/PlaylistFile.h"

namespace cli {

namespace {

using diag::NumberOption;
using diag::OnReader;
using diag::Options;

// Help text for test; the counts and ranges it gives match the NumberOption limits below, except
// echo's --count, whose default is 5 in RunEcho.
const char kTestUsage[] =
    R"(Usage : readerctl test rw|echo|loop (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

  rw     test lecture/écriture carte (« Tests R/W ») : une carte doit être présente
         --count N        paires écriture/lecture (1 à 65535, 20 par défaut)
         --min $30 --max $EF   adresses de la carte
  echo   test d'écho (INS AC)
         --count N  --length L (1 à 255, 50)  --delay MS (10)  --udp (par l'adresse MAC)
         --mac MAC        adresse MAC du module (avec --udp ; sans adresse utilisable : échec)
  loop   boucle de commandes (« Tests », « Fast » avec --fast)
         --command Listage|Bip|Gache|Carte?|Read|Write (Read)  --count N (3)  --delay MS (50)
Options communes : --continue (ne pas s'arrêter à la première erreur).
Résultats : compteurs sur la sortie (--json : objet JSON) ; « envoyées » compte les trames
de --fast parties vers le lecteur.
Code de sortie : 0 chaque commande confirmée par le lecteur, 1 au moins une erreur (la
première nommée sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kPlaylistUsage[] =
    R"(Usage : readerctl playlist FICHIER (--ip ADRESSE | --com PORT | --usb) [--reader N] [--continue]

Charge la liste de commandes (CSV « Wait;Ins;P1;P2;P3;Data », 7e colonne facultative
« Expect » : statut attendu en hexa) et l'exécute comme « Run ». Une ligne par commande
envoyée sur la sortie (--json : objet JSON). Une ligne qui n'obtient pas ce qu'elle attend
(le succès, ou le statut de « Expect ») arrête la liste, sauf avec --continue.
Code de sortie : 0 chaque ligne a obtenu ce qu'elle attend, 1 sinon, 2 erreur de saisie.
)";

const char kChronosUsage[] =
    R"(Usage : readerctl chronos (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Mesure les temps de réponse d'une boucle de commandes (« chronos Ins » coché) puis les
liste comme « List » avec p50/p95/p99 par instruction et la moyenne de « Graph ».
  --command Listage|Bip|Gache|Carte?|Read|Write   commande mesurée (Carte? par défaut)
  --count N          nombre de commandes (10 par défaut)
  --ins XX           filtre sur une instruction (hexa)
  --out FICHIER      enregistre l'export CSV (« Export » ; ancien nom : --export)
Code de sortie : 0 réussite, 1 commande refusée ou fichier non écrit, 2 erreur de saisie.
)";

// "IP", "USB" or "COM3": the link of a measure.
QString LinkName(int link)
{
    // Keeps only the first word of readers::LinkText, dropping any address or device path that
    // follows it.
    return readers::LinkText(link, QString()).section(u' ', 0, 0);
}

QJsonObject LoopJson(const tools::LoopResult &r)
{
    // The reason is added only when the loop failed.
    QJsonObject o{{"ok", r.passed}, {"errors", r.errors}, {"stoppedOnError", r.stoppedOnError}};
    if (!r)
        o["reason"] = r.reason;
    return o;
}

// The loop command of --command (`fallback` when absent); a usage error when unknown.
std::optional<QString> LoopCommand(Context &ctx, const ParsedArgs &a, const QString &fallback, int &exit)
{
    const QString item = a.has("--command") ? a.value("--command") : fallback;
    const QStringList names = tools::LoopCommandNames();
    // Any name outside tools::LoopCommandNames is a usage error listing the valid names joined by
    // "|".
    if (!names.contains(item)) {
        exit = ctx.usageError(QStringLiteral("commande inconnue : %1 (%2)").arg(item, names.join(u'|')));
        return std::nullopt;
    }
    return item;
}

// A card address of --min or --max ("$30" or "48").
std::optional<int> AddressOption(Context &ctx, const ParsedArgs &a, const char *name, int fallback, int &exit)
{
    if (!a.has(name))
        return fallback;
    // The option text is parsed by ToolsPanel::CardAddress; on failure exit is set and the nullopt
    // is passed back to the caller.
    const auto address = tools::ToolsPanel::CardAddress(a.value(name));
    if (!address)
        exit =
            ctx.usageError(QStringLiteral("test rw : adresse invalide : %1 ($00 à $FF)").arg(a.value(name)));
    return address;
}

int RunRw(Context &ctx, const ParsedArgs &a)
{
    int exit = kExitOk;
    // Each option is parsed only when the one before it succeeded, so the first bad option is the
    // one reported and exit holds its code. Example: "--count 0" fails, and --min and --max are
    // never read.
    const auto count = NumberOption(ctx, a, "--count", QStringLiteral("nombre de tests"), 20, 1, 65535, exit);
    const auto minimum = count ? AddressOption(ctx, a, "--min", 0x30, exit) : std::nullopt;
    const auto maximum = minimum ? AddressOption(ctx, a, "--max", 0xEF, exit) : std::nullopt;
    if (!maximum)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        const tools::RwTestResult r =
            form.tools.RunRwTest({*count, *minimum, *maximum, !a.has("--continue")});
        if (ctx.global.json) {
            QJsonObject o{{"writeOk", r.writeOk},
                          {"writeErrors", r.writeErrors},
                          {"readOk", r.readOk},
                          {"readErrors", r.readErrors},
                          {"ok", r.ok}};
            if (!r)
                o["reason"] = r.reason;
            diag::PrintJson(ctx, o);
        } else {
            ctx.out << QStringLiteral("écritures ok %1 erreurs %2 ; lectures ok %3 erreurs %4\n")
                           .arg(r.writeOk)
                           .arg(r.writeErrors)
                           .arg(r.readOk)
                           .arg(r.readErrors);
        }
        return r ? kExitOk : ctx.failure(QStringLiteral("test rw : ") + r.reason);
    });
}

int PrintLoop(Context &ctx, const QString &name, const tools::LoopResult &r, bool fast)
{
    if (ctx.global.json)
        diag::PrintJson(ctx, LoopJson(r));
    else if (fast)
        ctx.out << QStringLiteral("envoyées %1 erreurs %2\n").arg(r.passed).arg(r.errors);
    else
        ctx.out << QStringLiteral("ok %1 erreurs %2\n").arg(r.passed).arg(r.errors);
    return r ? kExitOk : ctx.failure(name + QStringLiteral(" : ") + r.reason);
}

int RunEcho(Context &ctx, const ParsedArgs &a)
{
    int exit = kExitOk;
    const auto count =
        NumberOption(ctx, a, "--count", QStringLiteral("nombre de tests"), 5, 1, 1000000, exit);
    const auto length =
        count ? NumberOption(ctx, a, "--length", QStringLiteral("longueur"), 50, 1, 255, exit) : std::nullopt;
    const auto delay =
        length ? NumberOption(ctx, a, "--delay", QStringLiteral("délai"), 10, 0, 180000, exit) : std::nullopt;
    if (!delay)
        return exit;
    // Checked before OnReader, so the mismatch is reported without opening the link.
    if (a.has("--mac") && !a.has("--udp"))
        return ctx.usageError(QStringLiteral("test echo : --mac va avec --udp"));
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::EchoOptions o;
        o.count = *count;
        o.length = *length;
        o.delayMs = *delay;
        o.udp = a.has("--udp");
        o.mac = a.value("--mac");
        o.stopOnFailure = !a.has("--continue");
        // No end sound from the command line.
        o.endSound = false;
        return PrintLoop(ctx, QStringLiteral("test echo"), form.tools.Echo(o), false);
    });
}

int RunLoop(Context &ctx, const ParsedArgs &a)
{
    int exit = kExitOk;
    const auto command = LoopCommand(ctx, a, QStringLiteral("Read"), exit);
    const auto count =
        command ? NumberOption(ctx, a, "--count", QStringLiteral("nombre de tests"), 3, 1, 1000000, exit)
                : std::nullopt;
    const auto delay =
        count ? NumberOption(ctx, a, "--delay", QStringLiteral("délai"), 50, 0, 180000, exit) : std::nullopt;
    if (!delay)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::CommandLoopOptions o;
        o.command = *command;
        o.count = *count;
        o.delayMs = *delay;
        o.fast = a.has("--fast");
        o.stopOnFailure = !a.has("--continue");
        o.endSound = false;
        return PrintLoop(ctx, QStringLiteral("test loop"), form.tools.CommandLoop(o), o.fast);
    });
}

int RunTest(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(QStringLiteral("test : rw, echo ou loop attendu"));
    // The kind is removed from ctx.args so the option parser sees only options.
    const QString kind = ctx.args.takeFirst();
    int exit = kExitOk;
    // Every test option is accepted for every kind; a kind ignores the ones it does not read, e.g.
    // --min with echo.
    const auto a = Options(ctx, QStringLiteral("test ") + kind,
                           {{"--count", true},
                            {"--min", true},
                            {"--max", true},
                            {"--length", true},
                            {"--delay", true},
                            {"--udp", false},
                            {"--mac", true},
                            {"--command", true},
                            {"--fast", false},
                            {"--continue", false}},
                           exit, 0, 0);
    if (!a)
        return exit;
    if (kind == QLatin1String("rw"))
        return RunRw(ctx, *a);
    if (kind == QLatin1String("echo"))
        return RunEcho(ctx, *a);
    if (kind == QLatin1String("loop"))
        return RunLoop(ctx, *a);
    // An unknown kind is reported only after the options have parsed.
    return ctx.usageError(QStringLiteral("test : rw, echo ou loop attendu, pas %1").arg(kind));
}

int RunPlaylist(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, QStringLiteral("playlist"), {{"--continue", false}}, exit, 1, 1);
    if (!a)
        return exit;
    const QString path = a->positionals.first();
    // The file is read, within tools::kPlaylistLimit, before any link is opened, so an unreadable
    // file is a usage error with no reader contact.
    const LimitedRead read = ReadLimitedFile(path, tools::kPlaylistLimit);
    if (!read.bytes)
        return ctx.usageError(QStringLiteral("playlist : ") + read.error);
    const QList<QStringList> cells = tools::ShapePlaylist(tools::ReadPlaylist(*read.bytes));
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        const tools::PlaylistRun run = form.tools.PlayList(cells, !a->has("--continue"));
        // No row at all means nothing ran; that failure comes with the run's reason.
        if (run.rows.isEmpty())
            return ctx.failure(QStringLiteral("playlist : ") + run.reason);
        QJsonArray json;
        for (const tools::PlaylistRow &r : run.rows) {
            QJsonObject o{{"row", r.row}, {"command", r.command}, {"waited", r.waited}, {"ok", r.good}};
            // Status as two uppercase hex digits, only when the row waited and got an answer: $9
            // gives "09", $90 gives "90".
            if (r.waited && r.received)
                o["status"] = QString::number(r.status, 16).toUpper().rightJustified(2, u'0');
            if (!r.expect.isEmpty())
                o["expect"] = r.expect;
            if (!r.good)
                o["failure"] = r.failure;
            json.append(o);
            // Text line: row number right-aligned to width 2, the command, the outcome and " !!"
            // on a failed row.
            if (!ctx.global.json)
                ctx.out << QStringLiteral("%1 %2 %3%4\n")
                               .arg(r.row, 2)
                               .arg(r.command,
                                    !r.waited    ? QStringLiteral("(sans attente)")
                                    : r.received ? QStringLiteral("-> %1").arg(o["status"].toString())
                                                 : QStringLiteral("-> pas de réponse"),
                                    r.good ? QString() : QStringLiteral(" !!"));
        }
        if (ctx.global.json)
            diag::PrintJson(ctx, {{"rows", json}, {"ok", run.ok}, {"stopped", run.stopped}});
        return run ? kExitOk : ctx.failure(QStringLiteral("playlist : ") + run.reason);
    });
}

int RunChronos(Context &ctx)
{
    int exit = kExitOk;
    const auto a =
        Options(ctx, QStringLiteral("chronos"),
                {{"--command", true}, {"--count", true}, {"--ins", true}, {"--out", true}}, exit, 0, 0);
    if (!a)
        return exit;
    // Checked before the link opens, so an unusable output path is reported without running the
    // loop.
    if (a->has("--out") && !OutputFileUsable(ctx, QStringLiteral("chronos"), a->value("--out"), exit))
        return exit;
    const auto command = LoopCommand(ctx, *a, QStringLiteral("Carte?"), exit);
    const auto count =
        command ? NumberOption(ctx, *a, "--count", QStringLiteral("nombre de commandes"), 10, 1, 100000, exit)
                : std::nullopt;
    if (!count)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::CommandLoopOptions o;
        o.command = *command;
        o.count = *count;
        // No delay and no stop on failure, so the full count of commands is measured.
        o.delayMs = 0;
        o.stopOnFailure = false;
        o.endSound = false;
        // "chronos Ins": the measures also go into the dataset of the "Chronos" tab.
        o.recordTimes = true;
        const tools::LoopResult loop = form.tools.CommandLoop(o);
        QList<ResponseTimeRecord> records = loop.times;
        if (a->has("--ins")) {
            // Example: "--ins ac" becomes "$AC"; a filter with no measure is a failure rather than
            // an empty list.
            const QString item = QStringLiteral("$") + a->value("--ins").toUpper();
            if (!tools::ChronosFilterItems(records).contains(item))
                return ctx.failure(QStringLiteral("chronos : aucune mesure pour $%1").arg(a->value("--ins")));
            records = tools::FilterChronos(records, item);
        }
        if (ctx.global.json) {
            QJsonArray list;
            for (const ResponseTimeRecord &r : records)
                list.append(QJsonObject{
                    {"id", r.mID},
                    {"comType", r.mCOMTYPE},
                    {"link", LinkName(r.mCOMTYPE)},
                    {"ins", r.mINS},
                    {"delay", r.mDELAY}});
            QJsonArray summaries;
            for (const tools::DelaySummary &s : tools::SummariseDelays(records))
                summaries.append(QJsonObject{{"ins", s.ins},
                                             {"count", s.count},
                                             {"p50", s.p50},
                                             {"p95", s.p95},
                                             {"p99", s.p99},
                                             {"max", s.max}});
            QJsonObject o{{"records", list}, {"summaries", summaries}, {"errors", loop.errors}};
            // The average is included only when AverageDelay yields one.
            if (const auto average = tools::AverageDelay(records))
                o["average"] = *average;
            diag::PrintJson(ctx, o);
        } else {
            // Each measure's link named ("IP", "USB", "COM3") where the window shows its kind number.
            QStringList lines = tools::ChronosGraphLines(records);
            // Each line is paired with the record at the same index, and the loop stops at the
            // shorter list. A leading "[n]" is replaced only when it matches that record's kind
            // number, e.g. "[n]" becomes "[IP]".
            for (qsizetype i = 0; i < records.size() && i < lines.size(); ++i) {
                const QString kind = QStringLiteral("[%1]").arg(records[i].mCOMTYPE);
                if (lines[i].startsWith(kind))
                    lines[i].replace(0, kind.size(), QStringLiteral("[%1]").arg(LinkName(records[i].mCOMTYPE)));
            }
            for (const QString &line : lines)
                ctx.out << line << '\n';
            // "commandes" is passed plus errors; "réponses mesurées" counts the records left after
            // the --ins filter.
            ctx.out << QStringLiteral("commandes %1, réponses mesurées %2, erreurs %3\n")
                           .arg(loop.passed + loop.errors)
                           .arg(records.size())
                           .arg(loop.errors);
        }
        // The export is written after printing; a failed write is reported even when the loop
        // succeeded.
        if (a->has("--out") &&
            !tools::SaveChronosLines(a->value("--out"), tools::ChronosExportLines(records)))
            return ctx.failure(
                QStringLiteral("chronos : écriture impossible : %1").arg(a->value("--out")));
        return loop ? kExitOk : ctx.failure(QStringLiteral("chronos : ") + loop.reason);
    });
}

// Namespace-scope registrations pairing each subcommand name with its summary, usage text and
// runner.
const SubcommandRegistration test({"test", "boucles de test (lecture/écriture carte, écho, commandes)",
                                   kTestUsage, RunTest});
const SubcommandRegistration playlist({"playlist", "exécuter une liste de commandes CSV", kPlaylistUsage,
                                       RunPlaylist});
const SubcommandRegistration chronos({"chronos", "temps de réponse d'une boucle de commandes", kChronosUsage,
                                      RunChronos});

} // namespace

} // namespace cli
