#pragma once
// The engine as a subcommand drives it: the tool whose questions are asked in the
// terminal and whose log lines are printed as they come (--log main, debug or both), and
// the reader named by the link options selected as a technician selects it in the list:
// the tool opens the link and asks the reader to answer (the listage), synchronises it
// (unless --no-sync) and, when the command needs it, reads its version and configuration.
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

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

// The reader of --ip ADDR, --com PORT or --usb (and --reader N); nullopt when none is given,
// or with a usage error printed (in `exit`) when one is wrong.
std::optional<readers::LinkTarget> ReaderTarget(Context &ctx, int &exit);

// The search of listage and inventory kept to the link of a global --ip ADDR, --com PORT
// or --usb; false with a usage error (in `exit`) for a serial port that is not there. Without
// one, the request is left as it is.
bool KeepSearchToGlobalLink(Context &ctx, engine::LinkChoice &links, QString &ipAddress, int &comPort, int &exit);

class ReaderSession {
public:
    ReaderSession(Context &ctx, bool assumeYes);
    // Closes the links the session used, and those only.
    ~ReaderSession();
    ReaderSession(const ReaderSession &) = delete;
    ReaderSession &operator=(const ReaderSession &) = delete;

    enum class Need { Answer, Readout };
    // Opens the reader of --ip ADDR, --com PORT or --usb (and --reader N): selected,
    // synchronised unless --no-sync; with Need::Readout, its version and configuration read.
    // Returns kExitOk, kExitUsage (no or bad link option) or kExitFailed (the reader did not
    // answer or refused), the message printed.
    int open(Need need = Need::Answer);

    TfPrincipale &form();
    TerminalDialogs &dialogs() { return dialogs_; }
    // "IP 127.0.0.2", "COM3 (/dev/pts/4)" or "USB".
    QString linkText() const { return linkText_; }
    // The readout of open(Need::Readout).
    const readers::Readout &readout() const { return readout_; }
    // A job that goes over other links than the reader's (the Listage): they are closed at
    // the end too.
    void useLinks(const engine::LinkChoice &links);

private:
    Context &ctx_;
    TerminalDialogs dialogs_;
    std::unique_ptr<Tool> tool_;
    QString linkText_;
    std::optional<readers::LinkTarget> target_;
    engine::LinkChoice used_;
    readers::Readout readout_;
};

} // namespace cli
