/*
 * Helpers shared by the fleet subcommands. They parse options with an exact positional count, turn
 * the global link options into a single fleet target, run a job over many targets with per-reader
 * progress on stderr and Ctrl+C handling, and print JSON. A helper that can fail sets an int& exit
 * through ctx.usageError and returns nullopt or 0, so the caller returns that code.
 */
#include "FleetCli.h"

#include <QJsonDocument>

#include "Interruption.h"
#include "ReaderSession.h"
#include "fleet/Inventory.h"
#include "platform/SerialPorts.h"

namespace cli {

std::optional<ParsedArgs> FleetOptions(Context &ctx, const char *command, std::initializer_list<OptionSpec> specs,
                                       int positionals, int &exit)
{
    QString error;
    auto parsed = ParseOptions(ctx.args, specs, error);
    if (!parsed) {
        exit = ctx.usageError(QStringLiteral("%1 : %2").arg(QLatin1String(command), error));
        return std::nullopt;
    }
    // Too many positionals names the first extra one, at index `positionals`; too few only says a
    // file is expected.
    if (parsed->positionals.size() > positionals) {
        exit = ctx.usageError(QStringLiteral("%1 : argument inattendu : %2")
                                  .arg(QLatin1String(command), parsed->positionals.value(positionals)));
        return std::nullopt;
    }
    if (parsed->positionals.size() < positionals) {
        exit = ctx.usageError(QStringLiteral("%1 : fichier attendu").arg(QLatin1String(command)));
        return std::nullopt;
    }
    return parsed;
}

std::optional<fleet::Target> LinkTarget(Context &ctx, int &exit)
{
    const GlobalOptions &g = ctx.global;
    // No link option at all is not an error: nullopt comes back with exit untouched. The caller
    // must tell this apart from the failure below, where ReaderTarget sets exit.
    if (g.ip.isEmpty() && g.com.isEmpty() && !g.usb)
        return std::nullopt;
    // The same link as a single reader's job, with the number 1 when none is given.
    const std::optional<readers::LinkTarget> reader = ReaderTarget(ctx, exit);
    if (!reader)
        return std::nullopt;
    fleet::Target t;
    // A --reader of 0 or more is kept; a negative value means it was not given.
    t.number = g.reader >= 0 ? g.reader : 1;
    t.link = reader->link;
    t.address = reader->address;
    // Links numbered above LINK_USB are serial ports, and that same number is what
    // SerialPorts::pathFor and comPort below use.
    if (t.link > LINK_USB)
        t.port = SerialPorts::pathFor(t.link);
    // The listage runs only when --reader was absent; if it finds nothing, the number stays 1.
    if (g.reader < 0) {
        // The number of the reader at that link, as its listage answer tells it.
        fleet::ListageChoice choice;
        choice.usb = t.link == LINK_USB;
        choice.com = t.link > LINK_USB;
        choice.ip = t.link == LINK_IP;
        choice.ipAddress = t.link == LINK_IP ? t.address : QString();
        choice.comPort = t.link > LINK_USB ? t.link : 0;
        choice.tool.protection = !g.noSync;
        const QList<fleet::Target> found = fleet::Discover(choice);
        if (!found.isEmpty())
            t.number = found.first().number;
    }
    return t;
}

std::vector<fleet::Outcome> RunOnReaders(Context &ctx, const QList<fleet::Target> &targets, const fleet::Job &job,
                                         int parallel, const std::function<void(int, const fleet::Outcome &)> &onDone)
{
    fleet::Runner runner;
    runner.choice.protection = !ctx.global.noSync;
    runner.parallel = parallel;
    // Lines starting with "lecture " are page-read lines, shown only with --log debug or both.
    const bool pages = ctx.global.log == LogChoice::Debug || ctx.global.log == LogChoice::Both;
    QObject::connect(&runner, &fleet::Runner::progress, &runner, [&](int i, const QString &line) {
        if (pages || !line.startsWith(QLatin1String("lecture ")))
            ctx.err << targets[i].label() << " : " << line << Qt::endl;
    });
    QObject::connect(&runner, &fleet::Runner::done, &runner, [&](int i, const fleet::Outcome &o) {
        ctx.err << targets[i].label() << " : "
                << (o.ok ? QStringLiteral("terminé") : QStringLiteral("échec : ") + o.error)
                << QStringLiteral(" (%1 s)").arg(double(o.elapsedMs) / 1000.0, 0, 'f', 2) << Qt::endl;
        if (onDone)
            onDone(i, o);
    });
    // Ctrl+C: the readers under way finish their job, no other one starts.
    const InterruptScope interruption([&runner] { runner.stop(); });
    std::vector<fleet::Outcome> outcomes = runner.run(targets, job);
    if (Interrupted()) {
        QStringList done;
        QStringList notDone;
        // An outcome counts as processed once started, even if it failed. With 5 targets of which
        // 2 started, this gives "2 lecteur(s) traité(s) (a, b), 3 non traité(s) (c, d, e)".
        for (size_t i = 0; i < outcomes.size(); ++i)
            (outcomes[i].started ? done : notDone) << targets[qsizetype(i)].label();
        const auto listed = [](const QStringList &labels) {
            return labels.isEmpty() ? QString() : QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + u')';
        };
        ctx.note(QStringLiteral("interrompu : %1 lecteur(s) traité(s)%2, %3 non traité(s)%4")
                     .arg(done.size())
                     .arg(listed(done))
                     .arg(notDone.size())
                     .arg(listed(notDone)));
    }
    return outcomes;
}

void PrintJson(Context &ctx, const QJsonObject &o)
{
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    // Flushed because no endl follows the document.
    ctx.out.flush();
}

int ParallelOption(Context &ctx, const ParsedArgs &args, int byDefault, int &exit)
{
    if (!args.has("--parallel"))
        return byDefault;
    bool ok = false;
    const int n = args.value("--parallel").toInt(&ok);
    // Non-numeric, below 1 or above 64 is a usage error. Returning 0 signals it, since 0 is never
    // a valid count.
    if (!ok || n < 1 || n > 64) {
        exit = ctx.usageError(QStringLiteral("--parallel : 1 à 64 (%1)").arg(args.value("--parallel")));
        return 0;
    }
    return n;
}

} // namespace cli
