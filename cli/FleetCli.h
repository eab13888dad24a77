#pragma once
// What the fleet subcommands share: the readers named on the command line, the runner with
// its progress lines on stderr, and the printing of JSON results.
#include <QJsonObject>
#include <QList>

#include <optional>

#include "Args.h"
#include "Cli.h"
#include "fleet/Runner.h"
#include "fleet/Target.h"

namespace cli {

// The subcommand's options; a usage error (printed, in `exit`) for unknown ones. With
// `positionals`, how many plain arguments it takes exactly.
std::optional<ParsedArgs> FleetOptions(Context &ctx, const char *command, std::initializer_list<OptionSpec> specs,
                                       int positionals, int &exit);

// The reader of --ip, --com or --usb (and --reader); nullopt when none is given (with a
// usage error printed in `exit` when one is wrong).
std::optional<fleet::Target> LinkTarget(Context &ctx, int &exit);

// A runner whose progress lines go to stderr: "IP 127.0.0.2 - lecteur 1 : ...". The page
// lines only with --log debug or both. `onDone` (when given) hears each reader's outcome as
// soon as it is known.
std::vector<fleet::Outcome> RunOnReaders(Context &ctx, const QList<fleet::Target> &targets, const fleet::Job &job,
                                         int parallel = fleet::kDefaultParallel,
                                         const std::function<void(int, const fleet::Outcome &)> &onDone = {});

void PrintJson(Context &ctx, const QJsonObject &o);

// --parallel N (1 to 64), the default when not given; 0 after a usage error.
int ParallelOption(Context &ctx, const ParsedArgs &args, int byDefault, int &exit);

} // namespace cli
