// readerctl fleet firmware: a firmware campaign over the readers of an inventory, each
// updated by its own tool through the same update operation as `readerctl firmware`, the
// package read once for all, with a state file that lets a campaign be resumed on the
// readers not yet done.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

#include "FleetCli.h"
#include "TerminalDialogs.h"
#include "fleet/Campaign.h"
#include "fleet/Inventory.h"
#include "fleet/Profile.h"
#include "platform/Clock.h"

namespace cli {

namespace {

const char kUsage[] =
    R"(Usage : readerctl fleet firmware PAQUET --inventory FICHIER [--parallel N] [--resume] [--check] [--yes] [--json]

Met à jour le firmware de chaque lecteur de l'inventaire FICHIER avec le paquet PAQUET,
chacun par son propre outil et le même script que le bouton « Firmware » : les lecteurs IP
N à la fois (4 par défaut), les autres l'un après l'autre. Le paquet est vérifié une fois
avant tout envoi ; refusé, aucun lecteur n'est touché. Il est lu une seule fois : chaque
lecteur reçoit ces octets-là, même si le fichier change pendant la campagne. Une entrée
numérotée au-dessus de 128 est une antenne active : c'est elle qui est mise à jour.
Une ligne de progression par lecteur sur la sortie d'erreur (enregistrements envoyés, étape
du script), puis un tableau récapitulatif : lecteur, ancienne version, nouvelle version,
résultat, durée.
L'état de la campagne (par lecteur : fait, ou échec et sa raison) est écrit à côté de
l'inventaire (NOM.firmware-etat.json) après chaque lecteur ; avec --resume, seuls les
lecteurs qui ne sont pas faits sont mis à jour, avec le même paquet.
  --parallel N  lecteurs IP à la fois (1 à 64, 4 par défaut)
  --resume      reprendre la campagne : les lecteurs déjà faits ne sont pas touchés
  --check       ne rien envoyer : lire la version de chaque lecteur et dire lesquels seraient
                mis à jour (leur version diffère de celle du paquet, le texte de son
                enregistrement d'activation ; avec --resume, les lecteurs déjà faits non) ;
                l'état de la campagne n'est pas écrit
  --yes         ne pas demander la confirmation
  --json        résultat en JSON
Code de sortie : 0 tous les lecteurs à jour (avec --check : tous lus), 1 un lecteur au moins a
échoué (n'a pas pu être lu), 2 erreur de saisie.
)";

// The value --parallel takes when absent, the 4 the usage text states.
constexpr int kDefaultCampaignParallel = 4;

QString Seconds(qint64 ms)
{
    // One decimal: 1340 ms prints "1.3 s".
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
}

// Prints the rows as a table with a header, columns aligned.
void PrintTable(Context &ctx, const QList<QStringList> &lines)
{
    // The header row fixes the number of columns, and each column is as wide as its longest cell.
    QList<int> widths(lines.first().size(), 0);
    for (const QStringList &l : lines)
        for (int c = 0; c < l.size(); ++c)
            widths[c] = qMax(widths[c], int(l[c].size()));
    for (const QStringList &l : lines) {
        QString text;
        for (int c = 0; c < l.size(); ++c)
            text += c + 1 < l.size() ? l[c].leftJustified(widths[c] + 2) : l[c];
        ctx.out << text.trimmed() << '\n';
    }
}

// A row's result, with its error when it has one.
QString ResultText(const QJsonObject &row)
{
    QString result = row["result"].toString();
    if (row.contains("error"))
        result += QStringLiteral(" : ") + row["error"].toString();
    return result;
}

// --check: each reader not done read, and compared with the package's version; nothing sent.
int Check(Context &ctx, const QString &package, const QString &packageVersion,
          const QList<fleet::Target> &targets, const fleet::CampaignState &state, const QString &statePath,
          int parallel)
{
    // Readers already marked done in the state are not read again.
    QList<fleet::Target> todo;
    for (const fleet::Target &t : targets)
        if (!state.done(t.label()))
            todo << t;
    // No run when every reader is done, so an empty list never reaches the runner.
    const std::vector<fleet::Outcome> outcomes = todo.isEmpty()
                                                     ? std::vector<fleet::Outcome>()
                                                     : RunOnReaders(ctx, todo, fleet::ReadoutJob(), parallel);
    QJsonArray rows;
    int toUpdate = 0;
    int failed = 0;
    int next = 0;
    for (const fleet::Target &t : targets) {
        QJsonObject row{{"reader", t.label()}, {"update", false}};
        if (state.done(t.label())) {
            row["version"] = state.readers.value(t.label())["newVersion"];
            row["result"] = QStringLiteral("déjà fait");
        } else if (const fleet::Outcome &o = outcomes[size_t(next++)]; !o.ok) {
            row["result"] = QStringLiteral("erreur");
            row["error"] = o.error;
            ++failed;
        } else {
            const QString version = o.record["version"].toString();
            // An empty package version can't be compared, so every reader read counts as to
            // update; otherwise only a differing version does. Package "2.1" with reader "2.0"
            // gives "à mettre à jour".
            const bool update = packageVersion.isEmpty() || version != packageVersion;
            row["version"] = version;
            row["update"] = update;
            row["result"] = update ? QStringLiteral("à mettre à jour") : QStringLiteral("à jour");
            toUpdate += update ? 1 : 0;
        }
        rows.append(row);
    }
    if (ctx.global.json) {
        PrintJson(ctx, QJsonObject{{"package", package},
                                   {"packageVersion", packageVersion},
                                   {"check", true},
                                   {"state", statePath},
                                   {"readers", rows},
                                   {"toUpdate", toUpdate},
                                   {"failed", failed}});
    } else {
        QList<QStringList> lines{
            {QStringLiteral("lecteur"), QStringLiteral("version"), QStringLiteral("résultat")}};
        for (const QJsonValue &v : rows) {
            const QJsonObject r = v.toObject();
            lines << QStringList{r["reader"].toString(), r["version"].toString(), ResultText(r)};
        }
        PrintTable(ctx, lines);
        ctx.out << QStringLiteral(
                       "%1 lecteur(s) à mettre à jour vers « %2 », %3 non lu(s) ; rien n'est envoyé")
                       .arg(toUpdate)
                       .arg(packageVersion.isEmpty() ? QStringLiteral("version inconnue") : packageVersion)
                       .arg(failed)
                << Qt::endl;
    }
    // The count to update does not affect the exit code: 0 means every reader not done was read.
    return failed == 0 ? kExitOk : kExitFailed;
}

int Campaign(Context &ctx, const QStringList &rest)
{
    int exit = kExitOk;
    // A context over the arguments after "firmware", so FleetOptions parses only them, with the
    // same global options and streams.
    Context sub{ctx.global, rest, ctx.out, ctx.err};
    const auto args = FleetOptions(sub, "fleet firmware",
                                   {{"--inventory", true},
                                    {"--parallel", true},
                                    {"--resume", false},
                                    {"--check", false},
                                    {"--yes", false}},
                                   1, exit);
    if (!args)
        return exit;
    if (!args->has("--inventory"))
        return ctx.usageError(QStringLiteral("fleet firmware : --inventory FICHIER attendu"));
    // Link options are refused because the readers come only from the inventory.
    if (!ctx.global.ip.isEmpty() || !ctx.global.com.isEmpty() || ctx.global.usb)
        return ctx.usageError(QStringLiteral(
            "fleet firmware : les lecteurs sont ceux de l'inventaire (sans --ip/--com/--usb)"));
    const int parallel = ParallelOption(ctx, *args, kDefaultCampaignParallel, exit);
    // 0 is ParallelOption's failure signal, with exit already set.
    if (!parallel)
        return exit;

    // The package, once, before any reader is touched.
    const QString package = QFileInfo(args->positionals.first()).absoluteFilePath();
    QByteArray bytes;
    // CheckPackage validates and hands back the bytes it read, so later changes to the file never
    // reach the readers.
    if (const QString refusal = fleet::CheckPackage(package, !ctx.global.noSync, &bytes); !refusal.isEmpty())
        return ctx.usageError(QStringLiteral("fleet firmware : ") + refusal);
    // Those bytes are what every reader gets, and what the state file's SHA-256 names.
    const firmware::Package firmwarePackage{QFileInfo(package).fileName(), bytes};
    // Hex SHA-256 of those bytes; a resume is tied to this hash, not to the file name.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    const QString inventory = args->value("--inventory");
    QList<fleet::Target> targets;
    QString error;
    if (!fleet::LoadInventory(inventory, targets, &error))
        return ctx.usageError(error);
    // An empty inventory is a usage error rather than a success with nothing done.
    if (targets.isEmpty())
        return ctx.usageError(QStringLiteral("%1 : aucun lecteur").arg(inventory));

    const QString statePath = fleet::CampaignStatePath(inventory);
    fleet::CampaignState state;
    if (args->has("--resume")) {
        if (!fleet::LoadCampaignState(statePath, state, &error))
            return ctx.usageError(error);
        // A state without a hash is accepted with any package. One with a different hash refuses
        // the resume and names the package the state was made for.
        if (!state.sha256.isEmpty() && state.sha256 != sha)
            return ctx.usageError(
                QStringLiteral("fleet firmware : la campagne de %1 est celle du paquet « %2 », pas "
                               "de celui-ci ; sans --resume, une nouvelle campagne commence")
                    .arg(statePath, state.package));
    }
    if (args->has("--check"))
        return Check(ctx, package, firmware::WalkPackage(bytes).version, targets, state, statePath, parallel);
    // Set before the run, so every save below stamps the file with this package and hash, filling
    // an empty hash on resume.
    state.package = QFileInfo(package).fileName();
    state.sha256 = sha;

    QList<fleet::Target> todo;
    QList<int> todoIndex; // in `targets`
    for (int i = 0; i < targets.size(); ++i)
        if (!state.done(targets[i].label())) {
            todo << targets[i];
            todoIndex << i;
        }

    // No prompt when every reader is already done: nothing runs and the summary shows them all as
    // skipped.
    if (!todo.isEmpty()) {
        TerminalDialogs dialogs(ctx.err, args->has("--yes"));
        if (!dialogs.confirm(QStringLiteral("Mettre à jour le firmware de %1 lecteur(s) avec « %2 » ?")
                                 .arg(todo.size())
                                 .arg(state.package)))
            return ctx.failure(QStringLiteral("annulé, rien n'est envoyé"));
    }

    // Each outcome into the state file as soon as it is known: a campaign cut short resumes
    // where it stopped.
    bool stateSaved = true;
    const auto record = [&](int i, const fleet::Outcome &o) {
        QJsonObject entry = o.record;
        entry.remove(QStringLiteral("reader"));
        entry["result"] = o.ok ? QStringLiteral("done") : QStringLiteral("failed");
        if (!o.ok)
            entry["error"] = o.error;
        entry["at"] = Clock::now().toString(Qt::ISODate);
        state.readers.insert(todo[i].label(), entry);
        QString why;
        // A failed save does not stop the campaign. It is printed, and later makes the exit code a
        // failure even if every reader succeeded.
        if (!fleet::SaveCampaignState(statePath, state, &why)) {
            stateSaved = false;
            ctx.err << QStringLiteral("état de la campagne non enregistré : %1").arg(why) << Qt::endl;
        }
    };
    const std::vector<fleet::Outcome> outcomes =
        todo.isEmpty() ? std::vector<fleet::Outcome>()
                       : RunOnReaders(ctx, todo, fleet::FirmwareJob(firmwarePackage), parallel, record);

    // The summary, in the inventory's order.
    QJsonArray rows;
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;
    for (int i = 0; i < targets.size(); ++i) {
        // indexOf gives -1 for readers that were done before this run, whose row comes from the
        // state file.
        const int t = todoIndex.indexOf(i);
        QJsonObject row;
        row["reader"] = targets[i].label();
        if (t < 0) {
            const QJsonObject before = state.readers.value(targets[i].label());
            // A skipped reader's versions come from its earlier state entry. It has no seconds, so
            // its duration column stays empty.
            row["oldVersion"] = before["oldVersion"];
            row["newVersion"] = before["newVersion"];
            row["result"] = QStringLiteral("déjà fait");
            row["skipped"] = true;
            ++skipped;
        } else {
            const fleet::Outcome &o = outcomes[size_t(t)];
            row["oldVersion"] = o.record["oldVersion"];
            row["newVersion"] = o.record["newVersion"];
            row["result"] = o.ok ? QStringLiteral("mis à jour") : QStringLiteral("échec");
            if (!o.ok)
                row["error"] = o.error;
            row["seconds"] = double(o.elapsedMs) / 1000.0;
            row["skipped"] = false;
            // Each reader is counted in exactly one of succeeded, failed and skipped.
            ++(o.ok ? succeeded : failed);
        }
        rows.append(row);
    }
    if (ctx.global.json) {
        PrintJson(ctx, QJsonObject{{"package", package},
                                   {"state", statePath},
                                   {"readers", rows},
                                   {"succeeded", succeeded},
                                   {"failed", failed},
                                   {"skipped", skipped}});
    } else {
        const QStringList head{QStringLiteral("lecteur"), QStringLiteral("ancienne version"),
                               QStringLiteral("nouvelle version"), QStringLiteral("résultat"),
                               QStringLiteral("durée")};
        QList<QStringList> lines{head};
        for (const QJsonValue &v : rows) {
            const QJsonObject r = v.toObject();
            const QString result = ResultText(r);
            lines << QStringList{
                r["reader"].toString(), r["oldVersion"].toString(), r["newVersion"].toString(), result,
                r.contains("seconds") ? Seconds(qint64(r["seconds"].toDouble() * 1000)) : QString()};
        }
        PrintTable(ctx, lines);
        ctx.out << QStringLiteral("%1 mis à jour, %2 en échec, %3 déjà faits ; état : %4")
                       .arg(succeeded)
                       .arg(failed)
                       .arg(skipped)
                       .arg(statePath)
                << Qt::endl;
    }
    // Success needs no failed reader and every state save to have worked; skipped readers do not
    // count against it.
    return failed == 0 && stateSaved ? kExitOk : kExitFailed;
}

int RunFleet(Context &ctx)
{
    // The first argument picks the action. "firmware" is the only one, and it gets the remaining
    // arguments.
    const QString action = ctx.args.value(0);
    if (action == QLatin1String("firmware"))
        return Campaign(ctx, ctx.args.mid(1));
    return ctx.usageError(action.isEmpty() ? QStringLiteral("fleet : firmware attendu")
                                           : QStringLiteral("fleet : action inconnue : %1").arg(action));
}

// The static object registers "fleet" with its description, usage text and RunFleet.
const SubcommandRegistration registration({"fleet", "campagne de firmware sur les lecteurs d'un inventaire",
                                           kUsage, RunFleet});

} // namespace

} // namespace cli
