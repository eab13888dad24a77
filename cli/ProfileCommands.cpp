// readerctl config save|diff|apply|restore: configuration profiles of readers, written with
// a backup of each reader taken before anything is written, and restored from it.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "FleetCli.h"
#include "TerminalDialogs.h"
#include "fleet/Apply.h"
#include "fleet/Inventory.h"
#include "fleet/Profile.h"

namespace cli {

namespace {

const char kUsage[] =
    R"(Usage : readerctl config save --out PROFIL.json [--with-identity] (--ip ADRESSE | --com PORT | --usb)
       readerctl config diff PROFIL.json [--inventory FICHIER] [lien]
       readerctl config apply PROFIL.json [--inventory FICHIER] [--yes] [--backup-dir DOSSIER] [lien]
       readerctl config restore SAUVEGARDE.json [--force] [--yes] [--backup-dir DOSSIER] [lien]
(lien : --ip ADRESSE | --com PORT | --usb, et --reader N)

save     écrit la configuration d'un lecteur dans un profil lisible (les champs de
         « version --json » ; numéro, MAC, adresse et réseau seulement avec --with-identity).
diff     compare champ par champ chaque lecteur au profil ; code 0 quand tout est égal,
         1 quand un lecteur diffère ou ne répond pas.
apply    écrit le profil dans chaque lecteur qui en diffère (les autres sont « inchangé » et
         ne reçoivent rien), après avoir sauvegardé sa configuration dans DOSSIER
         (« sauvegardes » par défaut) sous un nom tiré de sa MAC et de l'heure. Sans --yes,
         demande confirmation. Avec --inventory, tous les lecteurs de l'inventaire (IP en
         parallèle, N à la fois avec --parallel N, 32 par défaut).
restore  réécrit une sauvegarde dans son lecteur (le lien, ou l'adresse de la sauvegarde) ;
         refusée quand la MAC du lecteur n'est pas celle de la sauvegarde, sauf --force.
Un profil d'un autre type de lecteur, un champ manquant, inconnu ou mal typé est refusé
en nommant le champ ; rien n'est écrit. Avec --json : un objet par lecteur, avec les champs
qui diffèrent et leurs valeurs dans le lecteur (« before ») et dans le profil (« after »).
Code de sortie 0 réussi, 1 un lecteur diffère, a refusé ou a échoué, 2 erreur de saisie.
)";

// The readers a subcommand works on: the inventory, the link options, or the backup's own.
std::optional<QList<fleet::Target>> Targets(Context &ctx, const ParsedArgs &args, const QJsonObject *backup, int &exit)
{
    // An inventory file excludes every global link option; an empty inventory is refused before
    // any reader is contacted.
    if (args.has("--inventory")) {
        if (!ctx.global.ip.isEmpty() || !ctx.global.com.isEmpty() || ctx.global.usb) {
            exit = ctx.usageError(QStringLiteral("--inventory et --ip/--com/--usb s'excluent"));
            return std::nullopt;
        }
        QList<fleet::Target> targets;
        QString error;
        if (!fleet::LoadInventory(args.value("--inventory"), targets, &error)) {
            exit = ctx.usageError(error);
            return std::nullopt;
        }
        if (targets.isEmpty()) {
            exit = ctx.usageError(QStringLiteral("%1 : aucun lecteur").arg(args.value("--inventory")));
            return std::nullopt;
        }
        return targets;
    }
    // No target with exit still kExitOk means no link was given; any other exit is an error
    // already reported by LinkTarget.
    int linkExit = kExitOk;
    if (const auto t = LinkTarget(ctx, linkExit))
        return QList<fleet::Target>{*t};
    if (linkExit != kExitOk) {
        exit = linkExit;
        return std::nullopt;
    }
    // Only restore passes a backup; its own address is used when it parses as a target, otherwise
    // the usage error below applies.
    if (backup) {
        fleet::Target t;
        QString error;
        if (fleet::Target::fromJson(*backup, QStringLiteral("sauvegarde"), t, &error))
            return QList<fleet::Target>{t};
    }
    exit = ctx.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT, --usb ou --inventory"));
    return std::nullopt;
}

int Save(Context &ctx, const QStringList &rest)
{
    int exit = kExitOk;
    // A context over the remaining arguments, sharing the global options and streams, so option
    // parsing starts after the action word.
    Context sub{ctx.global, rest, ctx.out, ctx.err};
    const auto args = FleetOptions(sub, "config save", {{"--out", true}, {"--with-identity", false}}, 0, exit);
    if (!args)
        return exit;
    // Without --out the profile only goes to stdout, which needs --json.
    if (!args->has("--out") && !ctx.global.json)
        return ctx.usageError(QStringLiteral("config save : --out PROFIL.json attendu"));
    if (args->has("--out") && !OutputFileUsable(ctx, QStringLiteral("config save"), args->value("--out"), exit))
        return exit;
    const auto target = LinkTarget(ctx, exit);
    if (!target)
        return exit != kExitOk ? exit
                               : ctx.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT ou --usb"));
    // A single target, read with the same job as inventory.
    const std::vector<fleet::Outcome> outcomes = RunOnReaders(ctx, {*target}, fleet::ReadoutJob());
    if (!outcomes[0].ok)
        return ctx.failure(outcomes[0].error);
    // A reader in its bootloader answers but has no configuration to save.
    if (outcomes[0].record["bootloader"].toBool())
        return ctx.failure(QStringLiteral("le lecteur est dans son bootloader : pas de configuration"));
    QJsonObject profile = fleet::ProfileOf(outcomes[0].record, args->has("--with-identity"));
    if (args->has("--with-identity"))
        profile = fleet::RecordOf(*target, profile);
    // Indented JSON, unlike the compact stdout output, so the profile file stays readable; it is
    // written atomically.
    const QByteArray text = QJsonDocument(profile).toJson(QJsonDocument::Indented);
    if (args->has("--out")) {
        QString error;
        if (!fleet::WriteFileAtomically(args->value("--out"), text, &error))
            return ctx.failure(error);
        // The confirmation goes to stderr so stdout keeps only the JSON with --json.
        ctx.err << QStringLiteral("profil enregistré : %1").arg(args->value("--out")) << Qt::endl;
    }
    if (ctx.global.json)
        PrintJson(ctx, profile);
    return kExitOk;
}

// diff, apply and restore: the same job, comparing only or writing.
int Write(Context &ctx, const QString &action, const QStringList &rest)
{
    int exit = kExitOk;
    Context sub{ctx.global, rest, ctx.out, ctx.err};
    const QString command = QStringLiteral("config ") + action;
    // diff only compares; restore also turns on the MAC checks and the backup's own address.
    const bool diff = action == QLatin1String("diff");
    const bool restore = action == QLatin1String("restore");
    // diff accepts only these two options, so --yes, --backup-dir and --force are refused as
    // unknown for it.
    std::initializer_list<OptionSpec> diffSpecs = {{"--inventory", true}, {"--parallel", true}};
    std::initializer_list<OptionSpec> writeSpecs = {
        {"--inventory", true}, {"--parallel", true}, {"--yes", false}, {"--backup-dir", true}, {"--force", false}};
    // Kept in a named QByteArray so the pointer from constData stays valid while FleetOptions
    // runs.
    const QByteArray name = command.toUtf8();
    const auto args = FleetOptions(sub, name.constData(), diff ? diffSpecs : writeSpecs, 1, exit);
    if (!args)
        return exit;
    // apply parses --force but refuses it here.
    if (args->has("--force") && !restore)
        return ctx.usageError(QStringLiteral("%1 : --force ne vaut que pour restore").arg(command));
    const int parallel = ParallelOption(ctx, *args, fleet::kDefaultParallel, exit);
    if (!parallel)
        return exit;
    const QString backupDir = args->has("--backup-dir") ? args->value("--backup-dir") : QStringLiteral("sauvegardes");
    // The backup folder is checked only for apply and restore, which write.
    if (!diff && !OutputFolderUsable(ctx, command, backupDir, exit))
        return exit;
    QString error;
    const std::optional<QJsonObject> profile = fleet::LoadProfile(args->positionals.first(), &error);
    if (!profile)
        return ctx.usageError(error);
    // A backup must carry a usable MAC unless --force is given: an empty MacForFileName result
    // covers a missing mac field.
    if (restore && fleet::MacForFileName((*profile)["mac"].toString()).isEmpty() && !args->has("--force"))
        return ctx.usageError(QStringLiteral("%1 : mac : champ manquant (une sauvegarde porte la MAC de son lecteur)")
                                  .arg(args->positionals.first()));
    const auto targets = Targets(ctx, *args, restore ? &*profile : nullptr, exit);
    if (!targets)
        return exit;

    fleet::ApplyOptions options;
    options.checkOnly = diff;
    options.restore = restore;
    options.force = args->has("--force");
    options.backupDir = backupDir;
    // Confirmation happens before any reader is contacted, so refusing writes nothing; with --yes
    // the dialog is told not to ask.
    if (!diff) {
        TerminalDialogs dialogs(ctx.err, args->has("--yes"));
        const QString question = restore ? QStringLiteral("Restaurer la sauvegarde dans le lecteur ?")
                                         : QStringLiteral("Appliquer le profil à %1 lecteur(s) ?").arg(targets->size());
        if (!dialogs.confirm(question))
            return ctx.failure(QStringLiteral("annulé, rien n'est écrit"));
    }

    const std::vector<fleet::Outcome> outcomes = RunOnReaders(ctx, *targets, fleet::ApplyJob(*profile, options), parallel);
    bool allOk = true;
    QJsonArray results;
    for (int i = 0; i < targets->size(); ++i) {
        const fleet::Outcome &o = outcomes[size_t(i)];
        QJsonObject r = o.record;
        r["reader"] = (*targets)[i].label();
        // A failed outcome without its own result gets an "erreur" result, its error and changed
        // false, so it prints like the other readers.
        if (!o.ok && !r.contains("result")) {
            r["result"] = QStringLiteral("erreur");
            r["error"] = o.error;
            r["changed"] = false;
        }
        const QString result = r["result"].toString();
        if (diff)
            r["equal"] = result == QStringLiteral("inchangé");
        // diff also counts a reader that answered but differs as a failure: ok is true but the
        // result is not "inchangé", so the exit becomes kExitFailed.
        allOk = allOk && o.ok && (!diff || result == QStringLiteral("inchangé"));
        results.append(r);
        if (ctx.global.json)
            continue;
        // diff prints "égal" where apply would print "inchangé".
        ctx.out << r["reader"].toString() << " : " << (diff && result == QStringLiteral("inchangé") ? QStringLiteral("égal") : result);
        if (r.contains("error"))
            ctx.out << " : " << r["error"].toString();
        if (r.contains("backup"))
            ctx.out << " (sauvegarde " << r["backup"].toString() << ')';
        ctx.out << '\n';
        for (const QJsonValue &line : r["differences"].toArray())
            ctx.out << "  " << line.toString() << '\n';
    }
    // JSON is printed once, after every reader, as a single object.
    if (ctx.global.json)
        PrintJson(ctx, QJsonObject{{"action", action}, {"readers", results}});
    ctx.out.flush();
    // What failed, reader by reader, on stderr.
    for (const QJsonValue &v : results) {
        const QJsonObject r = v.toObject();
        if (r.contains("error"))
            ctx.failure(QStringLiteral("%1 : %2").arg(r["reader"].toString(), r["error"].toString()));
    }
    return allOk ? kExitOk : kExitFailed;
}

int RunConfig(Context &ctx)
{
    // value(0) gives an empty string when no action is given, which selects the first message
    // below.
    const QString action = ctx.args.value(0);
    const QStringList rest = ctx.args.mid(1);
    if (action == QLatin1String("save"))
        return Save(ctx, rest);
    if (action == QLatin1String("diff") || action == QLatin1String("apply") || action == QLatin1String("restore"))
        return Write(ctx, action, rest);
    return ctx.usageError(action.isEmpty() ? QStringLiteral("config : save, diff, apply ou restore attendu")
                                           : QStringLiteral("config : action inconnue : %1").arg(action));
}

const SubcommandRegistration registration({"config",
                                           "profils de configuration : save, diff, apply (avec sauvegarde), restore",
                                           kUsage, RunConfig});

} // namespace

} // namespace cli
