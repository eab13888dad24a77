#pragma once
// The engine as a subcommand drives it: the tool whose questions are asked in the
// terminal and whose log lines are printed as they come (--log main, debug or both), and
// the reader named by the link options selected as a technician selects it in the list:
// the tool opens the link and asks the reader to answer (the listage), synchronises it
// (unless --no-sync) and, when the command needs it, reads its version and configuration.
#include <QStringList>

#include <functional>
#include <memory>

#include "Cli.h"
#include "TerminalDialogs.h"
#include "readers/ReadersPanel.h"

class Tool;
class TfPrincipale;

namespace cli {

// Runs the event loop until cond() holds, the time is up or the program is asked to quit.
bool WaitFor(const std::function<bool()> &cond, int ms);

// The COM number of a --com value ("3", "COM3" or the port's device path); 0 when there is
// no such port.
int ComNumberFor(const QString &option);

// The tool for a subcommand: its logs on `log` as --log asks, protection as --no-sync says,
// no readout after each synchronisation.
std::unique_ptr<Tool> BuildCliTool(Context &ctx, ui::Dialogs &dialogs, QTextStream &log);

class ReaderSession {
public:
    ReaderSession(Context &ctx, bool assumeYes);
    ~ReaderSession();
    ReaderSession(const ReaderSession &) = delete;
    ReaderSession &operator=(const ReaderSession &) = delete;

    enum class Need { Answer, Readout };
    // Selects the reader of --ip ADDR, --com PORT or --usb (and --reader N); with
    // Need::Readout, reads its version and configuration. Returns kExitOk, kExitUsage (no or
    // bad link option) or kExitFailed (the reader did not answer), the message printed.
    int open(Need need = Need::Answer);

    TfPrincipale &form();
    TerminalDialogs &dialogs() { return dialogs_; }
    // "IP 127.0.0.2", "COM3 (/dev/pts/4)" or "USB".
    QString linkText() const { return linkText_; }
    // The main log lines of the last readout, from its start.
    QStringList readoutLines() const;

private:
    int selectEntry(int index, Need need);

    Context &ctx_;
    TerminalDialogs dialogs_;
    std::unique_ptr<Tool> tool_;
    QString linkText_;
    int readoutStart_ = -1;
};

} // namespace cli
