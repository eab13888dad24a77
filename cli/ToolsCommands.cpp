/*
 * Shared helpers for the diagnostics subcommands. Options and NumberOption turn bad input into a
 * usage error, leave its exit code in `exit` and return an empty optional so the caller stops.
 * OnReader opens a reader session whose output all goes to stderr, arms Ctrl+C to stop the tool's
 * runs while the job runs, and returns the job's exit code. PrintJson writes indented JSON to
 * stdout and flushes it.
 */
#include "ToolsCommands.h"

#include <QJsonDocument>

#include "Interruption.h"
#include "ReaderSession.h"
#include "shell/TfPrincipale.h"

namespace cli::diag {

std::optional<ParsedArgs> Options(Context &ctx, const QString &command,
                                  std::initializer_list<OptionSpec> specs, int &exit, int minPositionals,
                                  int maxPositionals)
{
    QString error;
    auto a = ParseOptions(ctx.args, specs, error);
    if (!a) {
        exit = ctx.usageError(command + QStringLiteral(" : ") + error);
        return std::nullopt;
    }
    if (a->positionals.size() < minPositionals) {
        exit = ctx.usageError(command + QStringLiteral(" : argument manquant"));
        return std::nullopt;
    }
    if (a->positionals.size() > maxPositionals) {
        exit = ctx.usageError(command + QStringLiteral(" : argument inattendu : ") + a->positionals.last());
        return std::nullopt;
    }
    return a;
}

std::optional<int> NumberOption(Context &ctx, const ParsedArgs &a, const char *name, const QString &what,
                                int fallback, int min, int max, int &exit)
{
    if (!a.has(name))
        return fallback;
    return Number(ctx, what, a.value(name), min, max, exit);
}

int OnReader(Context &ctx, const std::function<int(TfPrincipale &)> &job)
{
    // The engine's log lines and questions on stderr: stdout holds the results only.
    Context logCtx{ctx.global, ctx.args, ctx.err, ctx.err};
    ReaderSession session(logCtx, true);
    // A session that fails to open returns its own exit code, so the job never runs without an
    // open reader.
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    // Ctrl+C: the loop or the playlist ends after the command under way, its counters printed.
    TfPrincipale &form = session.form();
    // The scope lasts until job returns. Its handler holds form by reference, which stays valid
    // because session outlives the scope.
    const InterruptScope interruption([&form] { form.tools.StopRuns(); });
    return job(form);
}

void PrintJson(Context &ctx, const QJsonObject &object)
{
    ctx.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
    ctx.out.flush();
}

} // namespace cli::diag
