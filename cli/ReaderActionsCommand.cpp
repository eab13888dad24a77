// readerctl beep, strike, reboot, bootloader: the reader actions of the window's buttons
// and reader menu, on the reader named by the link options.
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// Implements four one-shot reader actions: beep, strike, reboot and bootloader. Each Run function
// checks its own arguments and then hands a lambda over the config panel to OnReader. OnReader
// opens a ReaderSession without a readout, runs the lambda once and prints the shared result
// shape. Beep and strike add their own JSON fields through an optional callback. Reboot and
// bootloader accept no arguments at all.
const char kBeepUsage[] =
    R"(Usage : readerctl beep (--ip ADRESSE | --com PORT | --usb) [--reader N] [--count N]

Fait biper le lecteur N fois (2 par défaut, comme le bouton « 2 Bips »).
  --count N       nombre de bips (1 à 255) ; « beep N » est aussi accepté
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kStrikeUsage[] =
    R"(Usage : readerctl strike (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Actionne la gache comme le bouton « Gache ».
  --time T        temps de gache (1 ou plus, 2 par défaut)
  --minutes       T est en minutes (sinon en secondes)
  --refuse        passage refusé (choix « nok ») ; sinon autorisé (« ok »)
  --delay MS      pause avant la commande (200 ms par défaut)
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kRebootUsage[] = R"(Usage : readerctl reboot (--ip ADRESSE | --com PORT | --usb) [--reader N]

Redémarre le lecteur (menu « reboot »).
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

const char kBootloaderUsage[] =
    R"(Usage : readerctl bootloader (--ip ADRESSE | --com PORT | --usb) [--reader N]

Fait passer le lecteur dans son bootloader (bouton « Bootloader »).
Avec --json : le résultat en un document JSON.
Code de sortie : 0 le lecteur a accepté, 1 sinon (la raison sur la sortie d'erreur), 2 erreur de saisie.
)";

// Runs `act` on the selected reader (no readout needed) and prints its result: a line, or
// with --json one document; a failure exits 1 with the reason.
template <typename Result>
int OnReader(Context &ctx, const std::function<Result(config::ConfigPanel &)> &act, const QString &what,
             const std::function<void(QJsonObject &, const Result &)> &fields = {})
{
    // The session is local, so its destructor closes the reader's link when OnReader returns, on
    // every path.
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    const Result result = act(session.form().config);
    if (ctx.global.json) {
        // Every document carries the action name, the ok flag and the reader from the result.
        // "error" is added only on failure, and the fields callback may add more after that.
        QJsonObject o{{"action", what}, {"ok", result.ok}, {"reader", result.reader}};
        if (!result.ok)
            o["error"] = result.reason;
        if (fields)
            fields(o, result);
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else if (result.ok) {
        // In plain mode success prints "beep\tok" and the like. Failure prints nothing on stdout,
        // and the reason goes through ctx.failure.
        ctx.out << what << "\tok" << Qt::endl;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("%1 : %2").arg(what, result.reason));
    return kExitOk;
}

int RunBeep(Context &ctx)
{
    int exit = kExitOk;
    QString error;
    const auto a = ParseOptions(ctx.args, {{"--count", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("beep : ") + error);
    // The count as --count N, or as it was first given: alone after the subcommand.
    QStringList counts = a->positionals;
    // --count is put first, so "beep 3" and "beep --count 3" both give 3. Giving both, as in "beep
    // --count 3 4", yields two counts and is rejected.
    if (a->has("--count"))
        counts.prepend(a->value("--count"));
    if (counts.size() > 1)
        return ctx.usageError(QStringLiteral("beep : un seul nombre de bips"));
    // With no count given, two beeps, like the two-beep button.
    int count = 2;
    if (!counts.isEmpty()) {
        const auto n = Number(ctx, QStringLiteral("nombre de bips"), counts.first(), 1, 255, exit);
        if (!n)
            return exit;
        count = *n;
    }
    // The count is captured by value in both lambdas: once for the call and once for the JSON
    // "count" field.
    return OnReader<config::ReaderCommand>(
        ctx, [count](config::ConfigPanel &f) { return f.Beep(count); }, QStringLiteral("beep"),
        [count](QJsonObject &o, const config::ReaderCommand &) { o["count"] = count; });
}

int RunStrike(Context &ctx)
{
    int exit = kExitOk;
    QString error;
    const auto a = ParseOptions(
        ctx.args, {{"--time", true}, {"--minutes", false}, {"--refuse", false}, {"--delay", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("strike : ") + error);
    if (!a->positionals.isEmpty())
        return ctx.usageError(QStringLiteral("strike : argument inattendu : %1").arg(a->positionals.first()));
    // Defaults when the options are absent: a time of 2 and a 200 ms delay. --minutes changes only
    // the unit of the time.
    int time = 2;
    int delay = 200;
    if (a->has("--time")) {
        // The time must be 1–65535, and the delay 0–60000 ms.
        const auto n = Number(ctx, QStringLiteral("temps de gache"), a->value("--time"), 1, 65535, exit);
        if (!n)
            return exit;
        time = *n;
    }
    if (a->has("--delay")) {
        const auto n = Number(ctx, QStringLiteral("délai gache"), a->value("--delay"), 0, 60000, exit);
        if (!n)
            return exit;
        delay = *n;
    }
    config::StrikeRequest request;
    request.time = time;
    request.minutes = a->has("--minutes");
    request.refused = a->has("--refuse");
    request.delayMs = delay;
    // The request is copied into the lambda, so OnReader runs it after RunStrike's locals are no
    // longer needed.
    return OnReader<config::StrikeResult>(
        ctx, [request](config::ConfigPanel &f) { return f.StrikeDoor(request); }, QStringLiteral("strike"),
        [](QJsonObject &o, const config::StrikeResult &r) {
            // The JSON reports the result's own p1 and timeByte, as the reader command was built,
            // not the options as given.
            o["refused"] = r.p1 == 1;
            o["timeByte"] = r.timeByte;
        });
}

// Returns kExitOk when there are no arguments. Otherwise it returns the usage-error code after
// naming the first unexpected word.
int NoArguments(Context &ctx, const char *name)
{
    if (!ctx.args.isEmpty())
        return ctx.usageError(
            QStringLiteral("%1 : argument inattendu : %2").arg(QLatin1String(name), ctx.args.first()));
    return kExitOk;
}

int RunReboot(Context &ctx)
{
    if (const int usage = NoArguments(ctx, "reboot"); usage != kExitOk)
        return usage;
    // The window would list the reader again four seconds later; the command ends before that.
    return OnReader<config::ReaderCommand>(
        ctx, [](config::ConfigPanel &f) { return f.Reboot(); }, QStringLiteral("reboot"));
}

int RunBootloader(Context &ctx)
{
    if (const int usage = NoArguments(ctx, "bootloader"); usage != kExitOk)
        return usage;
    // Only the bootloader command is sent, with no readout first, as for reboot.
    return OnReader<config::ReaderCommand>(
        ctx, [](config::ConfigPanel &f) { return f.EnterBootloader(); }, QStringLiteral("bootloader"));
}

const SubcommandRegistration beep({"beep", "faire biper un lecteur", kBeepUsage, RunBeep});
const SubcommandRegistration strike({"strike", "actionner la gache d'un lecteur", kStrikeUsage, RunStrike});
const SubcommandRegistration reboot({"reboot", "redémarrer un lecteur", kRebootUsage, RunReboot});
const SubcommandRegistration bootloader({"bootloader", "faire passer un lecteur dans son bootloader",
                                         kBootloaderUsage, RunBootloader});

} // namespace

} // namespace cli
