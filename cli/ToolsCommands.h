#pragma once
// Shared pieces of the diagnostics subcommands (test, playlist, chronos, display,
// passages, clock): their options, the reader of the link options, JSON on stdout.
#include <QJsonObject>

#include <functional>
#include <initializer_list>
#include <optional>

#include "Args.h"
#include "Cli.h"

class TfPrincipale;

namespace cli::diag {

// The subcommand's options; a usage error is printed and returned in `exit`.
std::optional<ParsedArgs> Options(Context &ctx, const QString &command,
                                  std::initializer_list<OptionSpec> specs, int &exit, int minPositionals,
                                  int maxPositionals);
// A decimal option within [min, max], `fallback` when absent; nothing (and `exit`) when bad.
std::optional<int> NumberOption(Context &ctx, const ParsedArgs &a, const char *name, const QString &what,
                                int fallback, int min, int max, int &exit);
// Runs `job` on the window once the reader of the link options answered (its questions
// take their default answers); the exit code of the session or of the job.
int OnReader(Context &ctx, const std::function<int(TfPrincipale &)> &job);
void PrintJson(Context &ctx, const QJsonObject &object);

} // namespace cli::diag
