// readerctl display text|send-file|show|delete, passages and clock get|set: the "Afficheur"
// and "Passage" tabs on the reader of the link options.
#include <QFileInfo>
#include <QJsonArray>

#include "ReaderSession.h"
#include "ToolsCommands.h"
#include "platform/Clock.h"
#include "shell/TfPrincipale.h"
#include "tools/ChronosData.h"
#include "ui/ScriptedDialogs.h"

namespace cli {

namespace {

using diag::NumberOption;
using diag::OnReader;
using diag::Options;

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
Code de sortie : 0 réussite, 1 lecteur muet, 2 erreur de saisie.
)";

const char kClockUsage[] =
    R"(Usage : readerctl clock get|set (--ip ADRESSE | --com PORT | --usb) [--reader N] [--now | DATEHEURE]

  get                     lit l'horloge du lecteur
  set --now               met le lecteur à l'heure du PC
  set "AAAA-MM-JJ hh:mm:ss"   met le lecteur à cette date et heure (2000 à 2255)
Code de sortie : 0 réussite, 1 réponse refusée ou invalide, 2 erreur de saisie.
)";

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
    const auto time = NumberOption(ctx, *a, "--time", QStringLiteral("temps d'affichage"), 3, 1, 60, exit);
    const auto chunk = time ? NumberOption(ctx, *a, "--chunk", QStringLiteral("découpage"), 200, 1, 240, exit)
                            : std::nullopt;
    if (!chunk)
        return exit;
    const QStringList colours{QStringLiteral("vert"), QStringLiteral("rouge"), QStringLiteral("bleu")};
    const int colour = a->has("--color") ? int(colours.indexOf(a->value("--color"))) : 0;
    if (colour < 0)
        return ctx.usageError(
            QStringLiteral("display : couleur inconnue : %1 (vert|rouge|bleu)").arg(a->value("--color")));
    if (action == QLatin1String("text") && arg.size() > 250)
        return ctx.usageError(QStringLiteral("display : texte trop long (250 caractères au plus)"));
    if (action == QLatin1String("send-file") && !QFileInfo(arg).isFile())
        return ctx.usageError(QStringLiteral("display : Fichier non trouvé : %1").arg(arg));
    if (!QStringList{"text", "send-file", "show", "delete"}.contains(action))
        return ctx.usageError(QStringLiteral("display : action inconnue : %1").arg(action));
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        bool ok = false;
        if (action == QLatin1String("text")) {
            t.messageText.setText(arg);
            t.cBgColor.setItemIndex(colour);
            t.messageSeconds.setValue(*time);
            t.bSendMsgClick();
            // The beep after the text is the last command: the text itself is judged.
            ok = t.lastMessageAccepted;
        } else if (action == QLatin1String("send-file")) {
            t.localFile.setText(arg);
            if (a->has("--remote"))
                t.remotePath.setText(a->value("--remote"));
            t.chunkSize.setValue(*chunk);
            ok = t.bSendFileClick();
            if (ok)
                ctx.out << QStringLiteral("fichier stocké : %1 (%2 morceaux)\n")
                               .arg(t.remotePath.text())
                               .arg(t.jpFile.position());
        } else if (action == QLatin1String("show")) {
            t.picturePath.setText(arg);
            t.pictureSeconds.setValue(*time);
            ok = t.bShowPictClick();
        } else {
            t.picturePath.setText(arg);
            // The confirmation: the command line asked for the deletion.
            if (auto *scripted = dynamic_cast<ui::ScriptedDialogs *>(&form.dialogs))
                scripted->answer(ui::DialogButton::Yes);
            ok = t.bDelFileClick();
        }
        return ok ? kExitOk
                  : ctx.failure(
                        QStringLiteral("display %1 : le lecteur n'a pas accepté la commande").arg(action));
    });
}

int RunPassages(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, QStringLiteral("passages"), {{"--memory", false}}, exit, 0, 0);
    if (!a)
        return exit;
    return OnReader(ctx, [&](TfPrincipale &form) -> int {
        tools::ToolsPanel &t = form.tools;
        t.mmoDegrade.clear();
        if (a->has("--memory"))
            t.btnPassMemClick();
        const tools::PassageDownload d = t.btnPassGetClick();
        const bool answered = form.links.lastAnswer().received;
        if (ctx.global.json) {
            QJsonArray list;
            for (const tools::PassageRecord &r : d.records) {
                QJsonObject o{{"id", QString::fromLatin1(r.id.toHex().toUpper())},
                              {"type", r.type},
                              {"state", r.state},
                              {"granted", r.state != 0}};
                o["time"] = r.time ? QJsonValue(r.time->toString(Qt::ISODate)) : QJsonValue();
                list.append(o);
            }
            diag::PrintJson(ctx, {{"passages", list}, {"blocks", d.blocks}});
        } else {
            for (const QString &line : t.mmoDegrade.lines())
                ctx.out << line << '\n';
        }
        return answered ? kExitOk : ctx.failure(QStringLiteral("passages : pas de réponse du lecteur"));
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
    const auto a = Options(ctx, QStringLiteral("clock ") + action, {{"--now", false}}, exit, 0, set ? 1 : 0);
    if (!a)
        return exit;
    QDateTime when;
    if (set) {
        if (a->has("--now") == !a->positionals.isEmpty())
            return ctx.usageError(QStringLiteral("clock set : --now ou une date et heure"));
        if (!a->positionals.isEmpty()) {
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
            const QDateTime time = when.isValid() ? when : Clock::now();
            if (!t.SetReaderClock(time))
                return ctx.failure(QStringLiteral("clock set : le lecteur n'a pas accepté la commande"));
            if (ctx.global.json)
                diag::PrintJson(ctx, {{"set", time.toString(Qt::ISODate)}});
            else
                ctx.out << tools::ToolDateTimeText(time) << '\n';
            return kExitOk;
        }
        const std::optional<tools::ClockReading> r = t.btnPassReadRTCClick();
        if (!r) {
            for (const QString &line : t.mmoDegrade.lines())
                ctx.err << line << '\n';
            return ctx.failure(QStringLiteral("clock get : réponse du lecteur inutilisable"));
        }
        if (ctx.global.json)
            diag::PrintJson(ctx, {{"time", r->time.toString(Qt::ISODate)}, {"dayOfWeek", r->dayOfWeek}});
        else
            ctx.out << tools::ToolDateTimeText(r->time) << QStringLiteral(" (%1)\n").arg(r->dayOfWeek);
        return kExitOk;
    });
}

const SubcommandRegistration display({"display", "texte, fichiers et images des lecteurs à afficheur",
                                      kDisplayUsage, RunDisplay});
const SubcommandRegistration passages({"passages", "passages enregistrés en mode dégradé", kPassagesUsage,
                                       RunPassages});
const SubcommandRegistration clock({"clock", "horloge du lecteur", kClockUsage, RunClock});

} // namespace

} // namespace cli
