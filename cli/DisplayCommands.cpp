// readerctl display text|send-file|show|delete, passages and clock get|set: the "Afficheur"
// and "Passage" tabs on the reader of the link options.
#include <QFileInfo>
#include <QJsonArray>

#include "ReaderSession.h"
#include "ToolsCommands.h"
#include "platform/Clock.h"
#include "shell/TfPrincipale.h"
#include "tools/ChronosData.h"
#include "tools/DisplayFrames.h"

namespace cli {

namespace {

using diag::NumberOption;
using diag::OnReader;
using diag::Options;

// Contains "Code de sortie", so printSubcommandHelp leaves out the generic exit-code line for
// display.
const char kDisplayUsage[] =
    R"(Usage : readerctl display ACTION (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

  text TEXTE [--color vert|rouge|bleu] [--time S]   affiche un texte (1 à 60 s, 3 par défaut)
  send-file FICHIER [--remote CHEMIN] [--chunk N]   envoie un fichier (morceaux de 1 à 240
                                                    octets, 200 par défaut ; chemin custom\NOM)
  show CHEMIN [--time S]                            affiche une image du lecteur
  delete CHEMIN                                     supprime un fichier du lecteur
Code de sortie : 0 le lecteur a accepté, 1 sinon, 2 erreur de saisie.
)";

const char kPassagesUsage[] =
    R"(Usage : readerctl passages (--ip ADRESSE | --com PORT | --usb) [--reader N] [--memory] [--json]

Télécharge les passages enregistrés en mode dégradé (« récupérer passages ») ; avec
--memory, lit d'abord les compteurs mémoire (« info mémoire »).
Code de sortie : 0 le lecteur a donné tout son journal, 1 une lecture refusée, sans réponse
ou tronquée (les passages déjà lus sont affichés), 2 erreur de saisie.
)";

const char kClockUsage[] =
    R"(Usage : readerctl clock get|set (--ip ADRESSE | --com PORT | --usb) [--reader N] [--now | DATEHEURE]

  get                     lit l'horloge du lecteur
  set --now               met le lecteur à l'heure du PC
  set "AAAA-MM-JJ hh:mm:ss"   met le lecteur à cette date et heure (2000 à 2255)
Code de sortie : 0 réussite, 1 réponse refusée ou invalide, 2 erreur de saisie.
)";

// The first argument is the action. The rest go through Options, and every input check runs before
// OnReader is called.
int RunDisplay(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(QStringLiteral("display : text, send-file, show ou delete attendu"));
    const QString action = ctx.args.takeFirst();
    int exit = kExitOk;
    const auto a =
        Options(ctx, QStringLiteral("display ") + action,
                {{"--color", true}, {"--time", true}, {"--remote", true}, {"--chunk", true}}, exit, 1, 1);
    if (!a)
        return exit;
    const QString arg = a->positionals.first();
    // --time defaults to 3 within 1 to 60, and --chunk to 200 within 1 to 240. --chunk is read
    // only when --time succeeded, so testing chunk alone catches either failure, with exit already
    // set by the failing call.
    const auto time = NumberOption(ctx, *a, "--time", QStringLiteral("temps d'affichage"), 3, 1, 60, exit);
    const auto chunk = time ? NumberOption(ctx, *a, "--chunk", QStringLiteral("découpage"), 200, 1, 240, exit)
                            : std::nullopt;
    if (!chunk)
        return exit;
    const QStringList colours{QStringLiteral("vert"), QStringLiteral("rouge"), QStringLiteral("bleu")};
    // The index in colours is the colour code: vert 0, rouge 1, bleu 2. Without --color it is 0;
    // an unknown name gives -1 and is rejected. "--color bleu" gives 2.
    const int colour = a->has("--color") ? int(colours.indexOf(a->value("--color"))) : 0;
    if (colour < 0)
        return ctx.usageError(
            QStringLiteral("display : couleur inconnue : %1 (vert|rouge|bleu)").arg(a->value("--color")));
    // Only text is limited to 250 characters; for the other actions the positional is a path.
    if (action == QLatin1String("text") && arg.size() > 250)
        return ctx.usageError(QStringLiteral("display : texte trop long (250 caractères au plus)"));
    // The local file must exist before the reader is contacted.
    if (action == QLatin1String("send-file") && !QFileInfo(arg).isFile())
        return ctx.usageError(QStringLiteral("display : Fichier non trouvé : %1").arg(arg));
    // Checked after the options, so an unknown action that also has a bad option reports the
    // option first.
    if (!QStringList{"text", "send-file", "show", "delete"}.contains(action))
        return ctx.usageError(QStringLiteral("display : action inconnue : %1").arg(action));
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        tools::DisplayResult r;
        if (action == QLatin1String("text")) {
            r = t.ShowText(arg, colour, *time);
        } else if (action == QLatin1String("send-file")) {
            // Without --remote, RemotePathFor builds the reader path under "custom\" from the
            // local file.
            const QString remote = a->has("--remote") ? a->value("--remote")
                                                      : tools::RemotePathFor(QStringLiteral("custom\\"), arg);
            r = t.SendFile(arg, remote, *chunk);
            // Text mode prints this summary; in JSON the same remotePath and chunks go into the
            // document instead.
            if (r && !ctx.global.json)
                ctx.out
                    << QStringLiteral("fichier stocké : %1 (%2 morceaux)\n").arg(r.remotePath).arg(r.chunks);
        } else if (action == QLatin1String("show")) {
            r = t.ShowPicture(arg, *time);
        } else {
            // The command line asked for the deletion: no confirmation.
            r = t.DeleteFile(arg);
        }
        // With --json a document is printed whether or not the reader accepted, so Run adds no
        // fallback document after it.
        if (ctx.global.json) {
            QJsonObject o{{"action", action}, {"ok", r.ok}};
            if (action == QLatin1String("send-file") && r) {
                o["remotePath"] = r.remotePath;
                o["chunks"] = r.chunks;
            }
            if (!r)
                o["error"] = r.reason;
            diag::PrintJson(ctx, o);
        }
        return r ? kExitOk : ctx.failure(QStringLiteral("display %1 : %2").arg(action, r.reason));
    });
}

// Takes only the --memory flag and no positional arguments.
int RunPassages(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, QStringLiteral("passages"), {{"--memory", false}}, exit, 0, 0);
    if (!a)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        QStringList lines;
        if (a->has("--memory")) {
            const tools::PassageMemory memory = t.ReadPassageMemory();
            // A failed memory read ends the job before any download is attempted.
            if (!memory)
                return ctx.failure(QStringLiteral("passages : ") + memory.reason);
            lines << QStringLiteral(">> infos mémoire :");
            // These warnings are collected in lines, which only the text branch prints.
            if (!memory.degradedMode)
                lines << QStringLiteral("!! mode dégradé non activé");
            if (!memory.degradedLog)
                lines << QStringLiteral("!! log mode dégradé non activé");
        }
        const tools::PassageDownload d = t.DownloadPassages();
        if (ctx.global.json) {
            QJsonArray list;
            for (const tools::PassageRecord &r : d.records) {
                // The card id is uppercase hex. granted is true for any nonzero state, and time is
                // null when the record has none.
                QJsonObject o{{"id", QString::fromLatin1(r.id.toHex().toUpper())},
                              {"type", r.type},
                              {"state", r.state},
                              {"granted", r.state != 0}};
                o["time"] = r.time ? QJsonValue(r.time->toString(Qt::ISODate)) : QJsonValue();
                list.append(o);
            }
            // The records read so far are included. complete is false and reason is set when the
            // download stopped early.
            QJsonObject o{{"passages", list}, {"blocks", d.blocks}, {"complete", d.ok}};
            if (!d)
                o["reason"] = d.reason;
            diag::PrintJson(ctx, o);
        } else {
            lines << QStringLiteral(">> récupération passages");
            // Records are numbered from 1 in the text output.
            for (int i = 0; i < d.records.size(); ++i)
                lines << tools::PassageLines(i + 1, d.records[i]);
            for (const QString &line : lines)
                ctx.out << line << '\n';
        }
        // In text mode the records already read are printed before the failure line.
        return d ? kExitOk : ctx.failure(QStringLiteral("passages : ") + d.reason);
    });
}

int RunClock(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(QStringLiteral("clock : get ou set attendu"));
    const QString action = ctx.args.takeFirst();
    int exit = kExitOk;
    const bool set = action == QLatin1String("set");
    if (!set && action != QLatin1String("get"))
        return ctx.usageError(QStringLiteral("clock : get ou set attendu, pas %1").arg(action));
    // set takes at most one positional (the date and time); get takes none.
    const auto a = Options(ctx, QStringLiteral("clock ") + action, {{"--now", false}}, exit, 0, set ? 1 : 0);
    if (!a)
        return exit;
    QDateTime when;
    if (set) {
        // Exactly one of --now or a date is required: giving both, or neither, is rejected.
        if (a->has("--now") == !a->positionals.isEmpty())
            return ctx.usageError(QStringLiteral("clock set : --now ou une date et heure"));
        if (!a->positionals.isEmpty()) {
            // The "yyyy-MM-dd HH:mm:ss" form is tried first, then ISO 8601 with a 'T' separator.
            // Either one must fall in the years 2000 to 2255.
            when = QDateTime::fromString(a->positionals.first().trimmed(),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!when.isValid())
                when = QDateTime::fromString(a->positionals.first().trimmed(), Qt::ISODate);
            if (!when.isValid() || when.date().year() < 2000 || when.date().year() > 2255)
                return ctx.usageError(
                    QStringLiteral("clock set : date et heure invalides : %1").arg(a->positionals.first()));
        }
    }
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        if (set) {
            // when is only invalid with --now, so the PC time is read inside the job, at the
            // moment the command is sent.
            const tools::ClockSet r = t.SetClock(when.isValid() ? when : Clock::now());
            if (!r)
                return ctx.failure(QStringLiteral("clock set : ") + r.reason);
            if (ctx.global.json)
                diag::PrintJson(ctx, {{"set", r.time.toString(Qt::ISODate)}});
            else
                ctx.out << tools::ToolDateTimeText(r.time) << '\n';
            return kExitOk;
        }
        const tools::ClockRead r = t.ReadClock();
        if (!r)
            return ctx.failure(QStringLiteral("clock get : ") + r.reason);
        // The difference appears only in JSON; text mode shows the reader's time and its day of
        // the week.
        if (ctx.global.json)
            diag::PrintJson(ctx, {{"time", r.reading.time.toString(Qt::ISODate)},
                                  {"dayOfWeek", r.reading.dayOfWeek},
                                  {"difference", r.difference}});
        else
            ctx.out << tools::ToolDateTimeText(r.reading.time)
                    << QStringLiteral(" (%1)\n").arg(r.reading.dayOfWeek);
        return kExitOk;
    });
}

// Static objects: each one inserts its subcommand into the sorted table during static
// initialisation, before Run looks names up.
const SubcommandRegistration display({"display", "texte, fichiers et images des lecteurs à afficheur",
                                      kDisplayUsage, RunDisplay});
const SubcommandRegistration passages({"passages", "passages enregistrés en mode dégradé", kPassagesUsage,
                                       RunPassages});
const SubcommandRegistration clock({"clock", "horloge du lecteur", kClockUsage, RunClock});

} // namespace

} // namespace cli
