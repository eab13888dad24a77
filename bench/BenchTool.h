#pragma once
// What the benchmark programs share: the tool (module, window without widgets, scripted
// dialogs, no other program of the maker around, after its deferred initialisation and
// without the automatic version readout after each synchronisation) and their main().
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Settings.h"
#include "shell/Tool.h"
#include "ui/ScriptedDialogs.h"

struct BenchTool {
    ui::ScriptedDialogs dialogs;
    Tool tool{dialogs, {{}, true, true, false}};
    TfPrincipale &window = tool.form;
};

// The tool's server mode listening on `port`; false when it does not start.
inline bool StartServer(TfPrincipale &w, quint16 port)
{
    w.links.server.port = port;
    w.links.cbTCPSrv.setChecked(true);
    return w.links.cbTCPSrvClick();
}

// Runs the benchmarks with the tool's logs in a temporary folder, no HID bridge and the
// settings `adjust` makes, then prints `summary` under `title`.
inline int RunBenchmarks(int argc, char **argv, const std::function<void(ToolSettings &)> &adjust,
                         const char *title, const std::map<std::string, double> &summary)
{
    // A program that shows the window made its QApplication already.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir logs;
    qputenv("READERDESK_LOG_DIR", logs.path().toUtf8());
    ToolSettings settings = ToolSettings::current();
    settings.hidBridge.clear();
    adjust(settings);
    ToolSettings::setCurrent(settings);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%s\n", title);
    for (const auto &[name, value] : summary)
        std::printf("  %-52s %10.2f\n", name.c_str(), value);
    return 0;
}
