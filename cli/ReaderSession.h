#pragma once
// The engine as a subcommand drives it: a main window without widgets whose questions are
// asked in the terminal and whose log lines are printed as they come (--log main, debug or
// both), and the reader named by the link options selected as a technician selects it in
// the list: the tool opens the link, asks the reader to answer, synchronises and reads its
// version and configuration.
#include <QStringList>

#include <functional>
#include <memory>

#include "Cli.h"
#include "TerminalDialogs.h"

class Tdm01;
class TfPrincipale;

namespace cli {

// Runs the event loop until cond() holds, the time is up or the program is asked to quit.
bool WaitFor(const std::function<bool()> &cond, int ms);

// The COM number of a --com value ("3", "COM3" or the port's device path); 0 when there is
// no such port.
int ComNumberFor(const QString &option);

class ReaderSession {
public:
    ReaderSession(Context &ctx, bool assumeYes);
    ~ReaderSession();
    ReaderSession(const ReaderSession &) = delete;
    ReaderSession &operator=(const ReaderSession &) = delete;

    // Selects the reader of --ip ADDR, --com PORT or --usb (and --reader N) and waits for
    // its readout. Returns kExitOk, kExitUsage (no or bad link option) or kExitFailed (the
    // reader did not answer), with the message already printed.
    int open();

    TfPrincipale &form() { return *form_; }
    TerminalDialogs &dialogs() { return dialogs_; }
    // "IP 127.0.0.2", "COM3 (/dev/pts/4)" or "USB".
    QString linkText() const { return linkText_; }

    // Main log lines starting with "Erreur" since the last mark.
    void mark() { errors_.clear(); }
    const QStringList &errors() const { return errors_; }

private:
    int selectEntry(int index);
    bool readoutDone() const;

    Context &ctx_;
    TerminalDialogs dialogs_;
    std::unique_ptr<Tdm01> dm_;
    std::unique_ptr<TfPrincipale> form_;
    QString linkText_;
    QStringList errors_;
    bool versionRead_ = false;
    bool noAnswer_ = false;
};

} // namespace cli
