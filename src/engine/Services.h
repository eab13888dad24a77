#pragma once
// The engine services every subsystem is given when it is constructed: the logs, the
// dialogs, the dispatcher, the events, the script status, the mode and the progress bars.
// The composition root (the main window class) creates them before any subsystem and fills
// this in one place. What one subsystem calls of another (the port, the selection, the
// reader actions, …) is not here: each subsystem gets those as constructor references.
#include "engine/AnswerRouter.h"
#include "engine/Events.h"
#include "engine/JobLock.h"
#include "engine/Logs.h"
#include "engine/ModuleNetwork.h"
#include "engine/ReaderActions.h"
#include "engine/ReaderPort.h"
#include "engine/ReaderSelection.h"
#include "engine/Script.h"
#include "engine/Shell.h"

class ResponseTimes;

namespace ui {
class Dialogs;
class ProgressBar;
} // namespace ui

namespace engine {

struct Services {
    Logs *logs = nullptr;
    ui::Dialogs *dialogs = nullptr;
    AnswerRouter *router = nullptr;
    Events *events = nullptr;
    ScriptStatus *script = nullptr;
    const Mode *mode = nullptr;
    OtherPrograms *otherPrograms = nullptr;
    // The progress bars at the bottom of the window: the start-up and the readout, the
    // configuration writes.
    ui::ProgressBar *readProgress = nullptr;
    ui::ProgressBar *writeProgress = nullptr;
    // The response times recorded by the send path.
    ResponseTimes *responseTimes = nullptr;
    // One job at a time (the composition root creates it).
    JobLock *jobs = nullptr;
};

} // namespace engine
