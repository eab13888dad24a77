#pragma once
// readerctl: the table of subcommands, the global options and the exit codes.
//
//   readerctl [GLOBAL OPTIONS] SUBCOMMAND [ARGUMENTS] [GLOBAL OPTIONS]
//
// Global options may stand before or after the subcommand; they are taken out before the
// subcommand sees its arguments, so their names are reserved. Anything else starting with
// "--" goes to the subcommand, which rejects what it does not know (exit 2). "--" ends the
// options: what follows is passed on as plain arguments.
//
// Adding a subcommand: a new file in cli/ with its function and one static
// SubcommandRegistration (see FrameCommand.cpp). Messages for the technician are French,
// one line, on stderr; results go to stdout.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <vector>

namespace cli {

enum ExitCode {
    kExitOk = 0,     // success
    kExitFailed = 1, // the reader or the command failed (a bad frame, a failed check)
    kExitUsage = 2   // usage or input error
};

enum class LogChoice { Main, Debug, Both, None };

struct GlobalOptions {
    QString ip;                      // --ip ADDR      reach the reader over IP (dotted IPv4)
    QString com;                     // --com PORT     reach the reader on a serial port
    bool usb = false;                // --usb          reach the reader over USB
    int reader = -1;                 // --reader N     reader number 0..255 (-1: not given)
    bool noSync = false;             // --no-sync      frame protection and resynchronisation off
    LogChoice log = LogChoice::Main; // --log main|debug|both; --quiet: none
    bool json = false;               // --json         results as one JSON object on stdout
};

struct Context {
    GlobalOptions global;
    QStringList args; // the subcommand's own arguments, global options removed
    QTextStream &out;
    QTextStream &err;

    // One French line "readerctl : <message>" on stderr; returns kExitUsage.
    int usageError(const QString &message);
    // One French line on stderr; returns kExitFailed.
    int failure(const QString &message);
    // One French information line on stderr (does not change the exit code).
    void note(const QString &message);
};

struct Subcommand {
    const char *name;
    const char *help;  // one line, French, for readerctl --help
    const char *usage; // full usage text, French, for readerctl SUBCOMMAND --help
    int (*run)(Context &);
};

// A decimal number within [min, max] typed for `what`; otherwise the usage error
// "<what> invalide : <text> (<min> à <max>)" is printed and returned in `exit`.
std::optional<int> Number(Context &ctx, const QString &what, const QString &text, int min, int max,
                          int &exit);

// A file (or a folder of files) the job will write, checked before the job starts: false,
// with the usage error "<command> : <why>" printed and returned in `exit`, when it cannot be
// written there. A folder that does not exist yet must be one the job can create.
bool OutputFileUsable(Context &ctx, const QString &command, const QString &path, int &exit);
bool OutputFolderUsable(Context &ctx, const QString &command, const QString &folder, int &exit);

// Registers a subcommand in the table; one static instance per subcommand file.
struct SubcommandRegistration {
    explicit SubcommandRegistration(const Subcommand &subcommand);
};

// The table, sorted by name.
const std::vector<Subcommand> &Subcommands();

// Runs readerctl with the program's arguments (arguments[0] is the program name).
int Run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace cli
