#pragma once
// The engine as the programs build it: the communications module, then the main window
// without widgets. The desktop program, readerctl, the tests and the benchmarks all build
// it here.
#include <QStringList>

#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace ui {
class Dialogs;
}

struct ToolOptions {
    // The command line without the program name (a mode keyword or a settings file).
    QStringList arguments;
    // No other program of the maker around, the loopback as the workstation's address:
    // the tool on its own (tests, benchmarks).
    bool isolated = false;
    // Runs the deferred initialisation at once instead of on Timer1's first tick.
    bool initialise = true;
    // The readout after each successful synchronisation ("Version auto").
    bool versionAuto = true;
};

class Tool {
public:
    explicit Tool(ui::Dialogs &dialogs, const ToolOptions &options = {});
    Tool(const Tool &) = delete;
    Tool &operator=(const Tool &) = delete;

    Tdm01 dm;
    TfPrincipale form;
};
