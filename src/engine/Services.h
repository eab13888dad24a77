#pragma once
// The engine services every subsystem is given when it is constructed. The composition
// root (the main window class) creates the events, the script status and the dispatcher;
// the shell, the links and the reader discovery put themselves in as they are created
// (logs and mode, the port, the selection). A subsystem's constructor may register its
// answers and connect to the events; it calls the port and the selection only later.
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
    ReaderPort *port = nullptr;
    ReaderSelection *selection = nullptr;
    ScriptStatus *script = nullptr;
    const Mode *mode = nullptr;
    OtherPrograms *otherPrograms = nullptr;
    // The reader actions (the configuration puts itself in), and the answers to a passage
    // the diagnostics tools give (the display message, the playlist).
    ReaderActions *actions = nullptr;
    PassageResponses *passageResponses = nullptr;
    // The progress bars at the bottom of the window: the start-up and the readout, the
    // configuration writes.
    ui::ProgressBar *readProgress = nullptr;
    ui::ProgressBar *writeProgress = nullptr;
    // The modules of the IP readers (the discovery) and the exchange by MAC address (the
    // network setup).
    ModuleDirectory *modules = nullptr;
    MacExchange *macExchange = nullptr;
    // The response times recorded by the send path (the links put them in).
    ResponseTimes *responseTimes = nullptr;
    // One job at a time (the composition root creates it).
    JobLock *jobs = nullptr;
};

} // namespace engine
