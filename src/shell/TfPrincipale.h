#pragma once
// The main window of the tool, without widgets: the composition root. It creates the
// engine services and the subsystems in order, wires what one subsystem shows of another,
// and runs the window's creation, its deferred initialisation on the first tick of Timer1,
// its shortcuts and its closing. The desktop program binds widgets to the subsystems'
// control models (gui/); readerctl, the tests and the benchmarks drive them directly.
//
// How a subsystem adds itself:
//  1. its class in its own folder and namespace (src/cards/CardsPanel.h), derived from
//     engine::Subsystem: its controls under their form names, its state, its handlers
//     under their documented names; a CMake library of its own (CMakeLists.txt);
//  2. in its constructor: the controls' other properties and the connections of their
//     events to the handlers, the instructions it answers (services.router) and the
//     engine events it reacts to (services.events);
//  3. a member here, after the subsystems it follows; its pages added to the page controls
//     in the constructor (TfPrincipale.cpp); its widgets in gui/.
#include <QObject>
#include <QStringList>

#include "cards/CardsPanel.h"
#include "config/ConfigPanel.h"
#include "engine/AnswerRouter.h"
#include "engine/Events.h"
#include "engine/Listage.h"
#include "engine/Script.h"
#include "engine/Services.h"
#include "firmware/FirmwarePanel.h"
#include "links/LinksPanel.h"
#include "netsetup/NetSetupPanel.h"
#include "readers/ReadersPanel.h"
#include "shell/AutoSynchronisationSwitch.h"
#include "shell/Calls.h"
#include "shell/Shell.h"
#include "shell/ToolsOptions.h"
#include "tools/ToolsPanel.h"

class Tdm01;
namespace ui {
class Dialogs;
}

class TfPrincipale : public QObject, public engine::ListageRequests {
    Q_OBJECT
public:
    // `arguments`: the command line without the program name.
    TfPrincipale(Tdm01 &dm, ui::Dialogs &dialogs, const QStringList &arguments, QObject *parent = nullptr);
    ~TfPrincipale() override;

    Tdm01 &dm;
    ui::Dialogs &dialogs;
    const QStringList arguments;

    // The engine services, then the subsystems in the order they are created.
    engine::Events events;
    engine::ScriptStatus script;
    engine::JobLock jobs;
    shell::Shell shell;
    engine::AnswerRouter router;
    engine::Services services;
    // What one subsystem calls of another through a narrow interface (see the constructor).
    shell::UdpSynchronisationCall udpSynchronisation;
    shell::MainPagesCall mainPagesCall;
    shell::ReaderRestartCall readerRestart;
    // What a subsystem calls of one created after it: bound once every subsystem exists.
    engine::Later<engine::ReaderSelection> laterSelection;
    engine::Later<engine::ReaderActions> laterActions;
    engine::Later<engine::MacExchange> laterMacExchange;
    engine::Later<engine::PassageResponses> laterPassageResponses;
    links::LinksPanel links;
    readers::ReadersPanel readers;
    config::ConfigPanel config;
    // What the cards' "Init" and "Fin" switch.
    shell::AutoSynchronisationSwitch autoSynchronisation{links, readers};
    cards::CardsPanel cards;
    firmware::FirmwarePanel firmware;
    netsetup::NetSetupPanel netsetup;
    // What the tools ask of the other subsystems (a quiet run, the frame protection, a page).
    shell::ToolsOptions toolsOptions;
    tools::ToolsPanel tools;

    // The window's creation handler.
    void FormCreate();
    // Timer1: the first tick runs the deferred initialisation; later ticks drive the
    // firmware update script.
    void Timer1Timer();
    void DeferredInitialisation();
    // F5 ("Lire Config"), F6, F8 and F9 ("Ecrire Config") (Qt::Key values); returns true when the key is one of the window's.
    bool FormKeyDown(int key);
    // The window's close handler.
    void FormClose();

    // A Listage asked for by the links (a link box checked, a serial adapter arrived): the
    // discovery runs it now or after the running one.
    void RequestListage() override { readers.RequestListage(); }

    // "a.b.c" of the workstation's address + ".180"; a missing octet counts as 255.
    static QString FixedAddressFor(const QString &hostAddress);

signals:
    // The deferred initialisation has run.
    void initialised();
};
