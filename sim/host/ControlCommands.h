#pragma once
// The control syntax of readersim (stdin lines, the --control TCP port, Fleet::execute).
// One command per line; words separated by blanks; numbers decimal or 0x-prefixed hex;
// <r> is a reader of the fleet counted from 1, with "a" for its antenna ("2a").
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

class ReaderHost;

// Text of the control syntax (readersim --help and the "help" command).
QString ControlHelp();

// The module's commands ("server", "udp"); nothing when `command` is not one of them.
std::optional<QString> ExecuteModuleCommand(ReaderHost &host, const QString &command,
                                            const QStringList &args);

} // namespace sim
