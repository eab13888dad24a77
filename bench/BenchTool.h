#pragma once
// The tool for the benchmarks: module, window without widgets, scripted dialogs, no other
// program of the maker around, after its deferred initialisation and without the automatic
// version readout after each synchronisation.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"
#include "ui/ScriptedDialogs.h"

struct BenchTool {
    ui::ScriptedDialogs dialogs;
    Tdm01 dm;
    TfPrincipale window{dm, dialogs, {}};
    BenchTool()
    {
        window.services.semaphoreExists = [](const QString &) { return false; };
        window.services.closeOtherProgram = [](const QString &, const QString &) { return false; };
        window.services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
        window.Timer1.fire();
        window.cbVersionAuto.setChecked(false);
    }
};
