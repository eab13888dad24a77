// readerctl test rw|echo|loop, playlist and chronos: the loops of the "Tests" tab, the
// command playlist and the response-time statistics, on the reader of the link options.
#include <QFileInfo>
#include <QJsonArray>

#include "ReaderSession.h"
#include "ToolsCommands.h"
#include "engine/ResponseTimes.h"
#include "shell/TfPrincipale.h"
#include "tools/ChronosData.h"

namespace cli {

namespace {

using diag::NumberOption;
using diag::OnReader;
using diag::Options;

const char kTestUsage[] =
    R"(Usage : readerctl test rw|echo|loop (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

  rw     test lecture/écriture carte (« Tests R/W ») : une carte doit être présente
         --count N        paires écriture/lecture (1 à 65535, 20 par défaut)
         --min $30 --max $EF   adresses de la carte
  echo   test d'écho (INS AC)
         --count N  --length L (1 à 255, 50)  --delay MS (10)  --udp (par l'adresse MAC)
         --mac MAC        adresse MAC du module (avec --udp)
  loop   boucle de commandes (« Tests », « Fast » avec --fast)
         --command Listage|Bip|Gache|Carte?|Read|Write (Read)  --count N (3)  --delay MS (50)
Options communes : --continue (ne pas s'arrêter à la première erreur).
Résultats : compteurs sur la sortie (--json : objet JSON).
Code de sortie : 0 aucune erreur, 1 au moins une erreur, 2 erreur de saisie.
)";

const char kPlaylistUsage[] =
    R"(Usage : readerctl playlist FICHIER (--ip ADRESSE | --com PORT | --usb) [--reader N] [--continue]

Charge la liste de commandes (CSV « Wait;Ins;P1;P2;P3;Data », 7e colonne facultative
« Expect » : statut attendu en hexa) et l'exécute comme « Run ». Une ligne par commande
envoyée sur la sortie (--json : objet JSON).
Code de sortie : 0 toutes les réponses attendues sont bonnes, 1 sinon, 2 erreur de saisie.
)";

const char kChronosUsage[] =
    R"(Usage : readerctl chronos (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Mesure les temps de réponse d'une boucle de commandes (« chronos Ins » coché) puis les
liste comme « List » avec p50/p95/p99 par instruction et la moyenne de « Graph ».
  --command Listage|Bip|Gache|Carte?|Read|Write   commande mesurée (Carte? par défaut)
  --count N          nombre de commandes (10 par défaut)
  --ins XX           filtre sur une instruction (hexa)
  --export FICHIER   enregistre l'export CSV (« Export »)
Code de sortie : 0 réussite, 1 commande refusée ou fichier non écrit, 2 erreur de saisie.
)";

QJsonObject LoopJson(const tools::LoopResult &r)
{
    return {{"ok", r.ok}, {"errors", r.errors}, {"stoppedOnError", r.stoppedOnError}};
}

int SetLoopCommand(Context &ctx, tools::ToolsPanel &t, const ParsedArgs &a, const QString &fallback)
{
    const QString item = a.has("--command") ? a.value("--command") : fallback;
    const int index = t.cbTestsBclCde.indexOf(item);
    if (index < 0)
        return ctx.usageError(
            QStringLiteral("commande inconnue : %1 (%2)").arg(item, t.cbTestsBclCde.items().join(u'|')));
    t.cbTestsBclCde.setItemIndex(index);
    return kExitOk;
}

int RunRw(Context &ctx, const ParsedArgs &a)
{
    int exit = kExitOk;
    const auto count = NumberOption(ctx, a, "--count", QStringLiteral("nombre de tests"), 20, 1, 65535, exit);
    if (!count)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        t.cbEndSound.setChecked(false);
        t.cbStopFail.setChecked(!a.has("--continue"));
        t.eNBRW.setValue(*count);
        if (a.has("--min"))
            t.edtRWMin.setText(a.value("--min"));
        if (a.has("--max"))
            t.edtRWMax.setText(a.value("--max"));
        t.bTestRWClick();
        if (!t.rwTestRunning())
            return ctx.failure(QStringLiteral("test rw : aucune carte présente"));
        WaitFor([&t] { return !t.rwTestRunning(); }, 4 * 3600 * 1000);
        const tools::RwTestState &s = t.rwTest;
        if (ctx.global.json)
            diag::PrintJson(ctx, {{"writeOk", s.writeOk},
                                  {"writeErrors", s.writeErrors},
                                  {"readOk", s.readOk},
                                  {"readErrors", s.readErrors}});
        else
            ctx.out << QStringLiteral("écritures ok %1 erreurs %2 ; lectures ok %3 erreurs %4\n")
                           .arg(s.writeOk)
                           .arg(s.writeErrors)
                           .arg(s.readOk)
                           .arg(s.readErrors);
        return s.writeErrors + s.readErrors == 0 && s.writeOk > 0 ? kExitOk : kExitFailed;
    });
}

int PrintLoop(Context &ctx, const tools::LoopResult &r, bool fast)
{
    if (ctx.global.json)
        diag::PrintJson(ctx, LoopJson(r));
    else if (fast)
        ctx.out << QStringLiteral("envoyées %1\n").arg(r.ok);
    else
        ctx.out << QStringLiteral("ok %1 erreurs %2\n").arg(r.ok).arg(r.errors);
    return r.errors == 0 ? kExitOk : kExitFailed;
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
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        t.cbEndSound.setChecked(false);
        t.cbStopFailEcho.setChecked(!a.has("--continue"));
        t.spnEchoCnt.setValue(*count);
        t.spnEchoLen.setValue(*length);
        t.spnEchoDelay.setValue(*delay);
        t.cbEchoUDP.setChecked(a.has("--udp"));
        if (a.has("--mac"))
            form.readers.eMac.setText(a.value("--mac"));
        const tools::LoopResult r = t.btstEchoClick();
        return PrintLoop(ctx, r, false);
    });
}

int RunLoop(Context &ctx, const ParsedArgs &a)
{
    int exit = kExitOk;
    const auto count =
        NumberOption(ctx, a, "--count", QStringLiteral("nombre de tests"), 3, 1, 1000000, exit);
    const auto delay =
        count ? NumberOption(ctx, a, "--delay", QStringLiteral("délai"), 50, 0, 180000, exit) : std::nullopt;
    if (!delay)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        if (const int usage = SetLoopCommand(ctx, t, a, QStringLiteral("Read")); usage != kExitOk)
            return usage;
        t.cbEndSound.setChecked(false);
        t.cbStopFailEcho.setChecked(!a.has("--continue"));
        t.spnTestsBcl.setValue(*count);
        t.spnTestsBclDelay.setValue(*delay);
        const bool fast = a.has("--fast");
        return PrintLoop(ctx, fast ? t.btnFastTestsBclClick() : t.btnTestsBclClick(), fast);
    });
}

int RunTest(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(QStringLiteral("test : rw, echo ou loop attendu"));
    const QString kind = ctx.args.takeFirst();
    int exit = kExitOk;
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
    return ctx.usageError(QStringLiteral("test : rw, echo ou loop attendu, pas %1").arg(kind));
}

int RunPlaylist(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, QStringLiteral("playlist"), {{"--continue", false}}, exit, 1, 1);
    if (!a)
        return exit;
    const QString path = a->positionals.first();
    if (!QFileInfo(path).isFile())
        return ctx.usageError(QStringLiteral("playlist : fichier introuvable : %1").arg(path));
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        if (QString error; !t.LoadPlaylist(path, &error))
            return ctx.usageError(QStringLiteral("playlist : ") + error);
        t.cbStopFail.setChecked(!a->has("--continue"));
        const QList<tools::PlaylistRow> rows = t.btnCmdPlayListClick();
        if (rows.isEmpty())
            return ctx.failure(QStringLiteral("playlist : Aucune commande configurée"));
        bool allGood = true;
        QString firstFailure;
        QJsonArray json;
        for (const tools::PlaylistRow &r : rows) {
            const bool good = r.expect.isEmpty() ? (!r.waited || r.ok) : r.matched;
            allGood = allGood && good;
            if (!good && firstFailure.isEmpty())
                firstFailure = QStringLiteral("playlist : la ligne %1 (%2) a échoué").arg(r.row).arg(r.command);
            QJsonObject o{{"row", r.row}, {"command", r.command}, {"waited", r.waited}, {"ok", good}};
            if (r.waited)
                o["status"] = QString::number(r.status, 16).toUpper().rightJustified(2, u'0');
            if (!r.expect.isEmpty())
                o["expect"] = r.expect;
            json.append(o);
            if (!ctx.global.json)
                ctx.out << QStringLiteral("%1 %2 %3%4\n")
                               .arg(r.row, 2)
                               .arg(r.command,
                                    r.waited ? QStringLiteral("-> %1").arg(o["status"].toString())
                                             : QStringLiteral("(sans attente)"),
                                    good ? QString() : QStringLiteral(" !!"));
        }
        if (ctx.global.json)
            diag::PrintJson(ctx, {{"rows", json}, {"ok", allGood}});
        return allGood ? kExitOk : ctx.failure(firstFailure);
    });
}

int RunChronos(Context &ctx)
{
    int exit = kExitOk;
    const auto a =
        Options(ctx, QStringLiteral("chronos"),
                {{"--command", true}, {"--count", true}, {"--ins", true}, {"--export", true}}, exit, 0, 0);
    if (!a)
        return exit;
    const auto count =
        NumberOption(ctx, *a, "--count", QStringLiteral("nombre de commandes"), 10, 1, 100000, exit);
    if (!count)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        if (const int usage = SetLoopCommand(ctx, t, *a, QStringLiteral("Carte?")); usage != kExitOk)
            return usage;
        form.links.cbLogChrono.setChecked(true);
        t.cbEndSound.setChecked(false);
        t.cbStopFailEcho.setChecked(false);
        t.spnTestsBcl.setValue(*count);
        t.spnTestsBclDelay.setValue(0);
        const tools::LoopResult loop = t.btnTestsBclClick();
        form.links.cbLogChrono.setChecked(false);
        t.TabSheet9Show();
        if (a->has("--ins")) {
            const int index = t.chronosFilter.indexOf(QStringLiteral("$") + a->value("--ins").toUpper());
            if (index < 0)
                return ctx.failure(QStringLiteral("chronos : aucune mesure pour $%1").arg(a->value("--ins")));
            t.chronosFilter.setItemIndex(index);
        }
        const QList<ResponseTimeRecord> records = t.FilteredRecords();
        if (ctx.global.json) {
            QJsonArray list;
            for (const ResponseTimeRecord &r : records)
                list.append(QJsonObject{
                    {"id", r.mID}, {"comType", r.mCOMTYPE}, {"ins", r.mINS}, {"delay", r.mDELAY}});
            QJsonArray summaries;
            for (const tools::DelaySummary &s : tools::SummariseDelays(records))
                summaries.append(QJsonObject{{"ins", s.ins},
                                             {"count", s.count},
                                             {"p50", s.p50},
                                             {"p95", s.p95},
                                             {"p99", s.p99},
                                             {"max", s.max}});
            QJsonObject o{{"records", list}, {"summaries", summaries}, {"errors", loop.errors}};
            if (const auto average = tools::AverageDelay(records))
                o["average"] = *average;
            diag::PrintJson(ctx, o);
        } else {
            t.bMemGraphClick();
            for (const QString &line : t.mChrono.lines())
                ctx.out << line << '\n';
        }
        if (a->has("--export")) {
            t.mChrono.setLines(tools::ChronosExportLines(records));
            if (!t.SaveChronoLines(a->value("--export")))
                return ctx.failure(
                    QStringLiteral("chronos : écriture impossible : %1").arg(a->value("--export")));
        }
        return loop.errors == 0 ? kExitOk : kExitFailed;
    });
}

const SubcommandRegistration test({"test", "boucles de test (lecture/écriture carte, écho, commandes)",
                                   kTestUsage, RunTest});
const SubcommandRegistration playlist({"playlist", "exécuter une liste de commandes CSV", kPlaylistUsage,
                                       RunPlaylist});
const SubcommandRegistration chronos({"chronos", "temps de réponse d'une boucle de commandes", kChronosUsage,
                                      RunChronos});

} // namespace

} // namespace cli
