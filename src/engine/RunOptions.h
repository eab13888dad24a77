#pragma once
// Options of the window that a diagnostics job changes for its run, without touching the
// controls behind them: the composition root implements it over the subsystems that own
// those options (the reader actions' "Bip", the cards' reads at a passage, the links'
// frame protection).
namespace engine {

class RunOptions {
public:
    virtual ~RunOptions() = default;
    // A playlist run starts: the options that add traffic or side effects ("Bip", "ID
    // carte", "Verification indices", "Num Casier", "Correction CHK points") go off, and stay
    // off after the run.
    virtual void QuietRun() = 0;
    // Frame protection and automatic resynchronisation ("Resynchro auto") on or off: a file
    // that protected frames cannot carry exactly goes without the protection.
    virtual void SetProtection(bool on) = 0;
    // A long test starts: the debug log goes on in a new file (a new "log" + hhnnss name).
    virtual void NewDebugLogFile() = 0;
};

} // namespace engine
