/*
 * Builds the composition root and gives it its window behaviour. The constructor's initialiser
 * list creates the engine services and every subsystem in member order. Its body then binds the
 * Later placeholders, adds the pages and the shared menu items, and connects the idle processing,
 * Timer1 and the job lock. FormCreate runs last. The file also derives the fixed IP address from
 * the host address and routes the window's function keys, refusing those that start jobs while
 * another job holds the lock.
 */
#include "shell/TfPrincipale.h"

#include <QHash>

#include "links/Tdm01.h"
#include "protocol/Conversions.h"

// Members are initialised in their declaration order in the header, which this list follows.
// `services` can take the addresses of shell, router, script and jobs because they are declared
// before it. The udpSynchronisation, mainPagesCall and readerRestart lambdas capture `this` and
// reach netsetup, shell and config only when they are called, so it does not matter that netsetup
// and config are created after these lambdas.
TfPrincipale::TfPrincipale(Tdm01 &dm, ui::Dialogs &dialogs, const QStringList &arguments, QObject *parent)
    : QObject(parent),
      dm(dm),
      dialogs(dialogs),
      arguments(arguments),
      shell(events, dialogs, this),
      router(shell, this),
      services{.logs = &shell,
               .dialogs = &dialogs,
               .router = &router,
               .events = &events,
               .script = &script,
               .mode = &shell.mode,
               .otherPrograms = &shell,
               .readProgress = &shell.readProgress,
               .writeProgress = &shell.writeProgress,
               .responseTimes = &dm.JvMemoryData1,
               .jobs = &jobs},
      udpSynchronisation([this](int reader) { return netsetup.SynchroniseOverUdp(reader); }),
      mainPagesCall([this] { shell.mainPages.setActivePageIndex(0); }),
      readerRestart([this] { return config.reboot1Click(); }),
      links(services, dm, udpSynchronisation, *this, laterSelection, laterActions, this),
      readers(services, links, links, laterMacExchange, this),
      config(services, links, readers, readers, this),
      cards(services, links, readers, config, laterPassageResponses, autoSynchronisation, this),
      firmware(services, links, readers, config, this),
      netsetup(services, links, readers, readers, mainPagesCall, readerRestart, this),
      toolsOptions(shell, links, config, cards),
      tools(services, links, readers, readers, netsetup, config, toolsOptions, toolsOptions, this)
{
    setObjectName(QStringLiteral("TfPrincipale"));
    // Subsystems built earlier received these Later objects unbound. Binding them here, once every
    // subsystem exists, is what lets links reach readers, readers reach config, and so on.
    laterSelection.bind(readers);
    laterActions.bind(config);
    laterMacExchange.bind(netsetup);
    laterPassageResponses.bind(tools);
    // The answers that came while nothing waited, at each idle moment.
    connect(&shell, &shell::Shell::idle, &router, &engine::AnswerRouter::DispatchAnswers);

    // The pages of the page controls, in the order of their tabs.
    shell.mainPages.addPage(&shell.tsOptionsLog);
    // Tabs appear in addPage order. tsOptionsLog, added just above, is therefore index 0, the page
    // that FormCreate and DeferredInitialisation select.
    shell.mainPages.addPage(&config.tsConfig);
    shell.mainPages.addPage(&config.tsConfig2);
    shell.mainPages.addPage(&cards.tsClientCard);
    shell.mainPages.addPage(&netsetup.tsUdpClient);
    shell.mainPages.addPage(&netsetup.tsAncienV4);
    shell.mainPages.addPage(&links.tsIpServer);
    shell.mainPages.addPage(&tools.tsTests);
    shell.mainPages.addPage(&tools.tsChronos);
    shell.mainPages.addPage(&tools.tsAfficheur);
    shell.lowerPages.addPage(&shell.tsDebug);
    shell.lowerPages.addPage(&config.tsBluetooth);
    shell.lowerPages.addPage(&tools.tsPassage);
    // The Bluetooth and passage memos receive copies of the log lines while their own lower page
    // is shown. The TCP log receives copies only while ServerHasClients returns true.
    shell.addExtraMemo(config.tsBluetooth, config.mmoBle);
    shell.addExtraMemo(tools.tsPassage, tools.mmoDegrade);
    shell.setServerLog(links.mLogTCP, [this] { return links.ServerHasClients(); });

    // Menus that several subsystems fill.
    config.AddMenuItems(readers.pmReaderActions, readers.pmCommandes);
    cards.AddMenuItems(readers.pmReaderActions, readers.pmCommandes);
    netsetup.AddMenuItems(readers.pmReaderActions, readers.pmCommandes);
    tools.AddMenuItems(readers.pmReaderActions);
    // One job at a time: the reader menu's items start jobs.
    connect(&jobs, &engine::JobLock::heldChanged, this, [this](bool held) {
        // The item list is read again at each change of the lock. Every item that config, cards,
        // netsetup and tools added above is held while a job runs and released when the lock is
        // released.
        for (ui::MenuItem *item : readers.pmReaderActions.items())
            item->setHeld(held);
    });
    readers.pmCommandes.arrange({QStringLiteral("Bip1"), QStringLiteral("Gache1sok1"),
                                 QStringLiteral("Gache0snok1"), QStringLiteral("Synchro2"),
                                 QStringLiteral("Listage1"), QStringLiteral("Carte1"),
                                 QStringLiteral("Read8o01"), QStringLiteral("Reboot2")});

    // Frames queued while nothing waits for them, and frames a stopped dispatcher left, are
    // dispatched at the next idle moment.
    connect(&dm.receivePath, &ReceivePath::frameQueued, &shell, &shell::Shell::ScheduleIdle);
    connect(&router, &engine::AnswerRouter::framesLeft, &shell, &shell::Shell::ScheduleIdle);
    // Timer1Timer disables formTimer on every tick. After the first tick, only the
    // firmwareScriptArmed event turns it back on.
    connect(&shell.formTimer, &ui::Timer::timer, this, &TfPrincipale::Timer1Timer);
    connect(&events, &engine::Events::firmwareScriptArmed, this,
            [this] { shell.formTimer.setEnabled(true); });
    // The configuration is written back only after a readout that got every page.
    connect(&readers, &readers::ReadersPanel::readoutDone, &config, [this](const readers::Readout &readout) {
        // ShowReadoutComplete gets true only when no page was lost during the readout.
        config.ShowReadoutComplete(readout.pagesLost.isEmpty());
    });

    // The window's keyboard shortcuts of the readout and the write, shown in their hints.
    for (const auto &[button, hintText] :
         {std::pair{&readers.bVersion, QStringLiteral("Lire la version et la configuration du lecteur (F5)")},
          std::pair{&config.bWriteCfg, QStringLiteral("Ecrire la configuration dans le lecteur (F9)")}}) {
        button->setHint(hintText);
        button->setShowHint(true);
    }

    // FormCreate comes last because it selects page indexes and calls ShowPages, which need the
    // pages added above.
    FormCreate();
}

TfPrincipale::~TfPrincipale() = default;

QString TfPrincipale::FixedAddressFor(const QString &hostAddress)
{
    return QStringLiteral("%1.%2.%3.180")
        .arg(IpOctet(hostAddress, 1))
        .arg(IpOctet(hostAddress, 2))
        .arg(IpOctet(hostAddress, 3));
}

bool TfPrincipale::FormKeyDown(int key)
{
    // A shortcut starts no job while another runs.
    static const QHash<int, QString> shortcutJobs{
        {Qt::Key_F5, QStringLiteral("Lire Config (F5)")},
        {Qt::Key_F6, QStringLiteral("Listage (F6)")},
        {Qt::Key_F8, QStringLiteral("programmation xport (F8)")},
        {Qt::Key_F9, QStringLiteral("Ecrire Config (F9)")},
    };
    // Keys outside the table skip this check. With the lock held, F9 while "Listage" runs logs
    // RefusalLine("Ecrire Config (F9)", "Listage en cours") in both logs. It returns true, so the
    // key is consumed.
    if (shortcutJobs.contains(key) && jobs.held()) {
        const QString line =
            engine::JobLock::RefusalLine(shortcutJobs.value(key), jobs.holder() + QStringLiteral(" en cours"));
        shell.LogMain(line);
        shell.LogDebug(line);
        return true;
    }
    // Each of the four keys returns true even when its button is disabled or hidden, so the key is
    // taken with no effect. F6 checks only that bDetect is enabled, not whether it is visible.
    switch (key) {
    case Qt::Key_F6:
        if (readers.bDetect.enabled())
            readers.bDetect.click();
        return true;
    case Qt::Key_F5:
        if (readers.bVersion.enabled() && readers.bVersion.visible())
            readers.bVersion.click();
        return true;
    case Qt::Key_F9:
        if (config.bWriteCfg.enabled() && config.bWriteCfg.visible())
            config.bWriteCfg.click();
        return true;
    case Qt::Key_F8:
        if (netsetup.bProgXport.enabled() && netsetup.bProgXport.visible())
            netsetup.bProgXport.click();
        return true;
    default:
        // Any other key returns false, leaving it to the window.
        return false;
    }
}
