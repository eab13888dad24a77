// Start-up: the window's creation handler, the deferred initialisation on the first tick
// of Timer1, and the command-line modes.
#include "links/Tdm01.h"
#include "platform/UserFolders.h"
#include "shell/CommandLine.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::FormCreate()
{
    // The first log file name is chosen at window creation, before any debug line can be saved.
    shell.state.debugLogFileName = shell.NextDebugLogFileName();
    links.ResetForStart();
    router.setFirmwareTransfer(false);
    shell.mainPages.setActivePageIndex(0);
    shell.lowerPages.setActivePageIndex(0);
    readers.rgReader.clearItems();
    readers.rgReader.setColumns(1);
    shell.ShowPages();
    readers.UpdateCommandButtons();
}

void TfPrincipale::Timer1Timer()
{
    shell.formTimer.setEnabled(false);
    // The first tick only runs the initialisation. initDone is set at its end, so later ticks go
    // to the firmware script.
    if (!shell.state.initDone) {
        DeferredInitialisation();
        return;
    }
    // Later ticks start the firmware update script.
    firmware.Timer1Timer();
}

void TfPrincipale::DeferredInitialisation()
{
    // 1. First tab; the global state back to its start values.
    shell.mainPages.setActivePageIndex(0);
    // Resetting the mode to its defaults would drop a "Mode avancé" chosen before the first tick,
    // so the advanced flag is carried across the reset.
    const bool advanced = shell.mode.advanced;
    shell.mode = engine::Mode{};
    shell.mode.advanced = advanced;
    script = engine::ScriptStatus{};
    links.ResetForStart();

    // 2. The window takes the height of the screen (the window decides how).

    // 3.
    shell.LogMain(QStringLiteral("Démarrage de l'application"));
    // Three stepIt calls follow: after the serial ports, after the fixed address, and after the
    // log folder. The bar then returns to 0.
    shell.readProgress.setMaximum(3);
    shell.readProgress.setPosition(0);

    // 4.
    links.usbDevices.clearItems();
    dm.OpenResponseTimes();

    // 5.
    links.EnumerateSerialPorts();
    shell.readProgress.stepIt();

    // 6.
    shell.LogMain(QStringLiteral("Initialisation des paramètres"));
    // When the address service is absent, FixedAddressFor receives an empty string.
    netsetup.eIPfixe.setText(
        FixedAddressFor(shell.services.localAddress ? shell.services.localAddress() : QString()));
    shell.readProgress.stepIt();

    // 7.
    shell.WarnAboutOtherPrograms();

    // 8.
    shell.state.logFolder = LogFolder();
    shell.readProgress.stepIt();
    shell.readProgress.setPosition(0);

    // 9.
    for (QStringList &list : shell.state.settingsLists)
        list.clear();

    // 10.
    shell.ApplyCommandLine(arguments);

    // 11.
    script.state = SCR_OFF;

    // 12.
    config.ShowConfigBitHints();

    // 13.
    shell.LogDebug(QStringLiteral("-init done."));
    links.EnableLinkBoxes(true);
    // initDone is set only after every step, and initialised is emitted only after that.
    shell.state.initDone = true;
    emit initialised();
}

void shell::Shell::ApplyCommandLine(const QStringList &arguments)
{
    const StartModeChoice choice = ChooseStartMode(arguments);
    // A settings path on the command line takes precedence: the four lists are read and the mode
    // stays as reset. A choice of mode 0 changes nothing and logs nothing.
    if (!choice.settingsPath.isEmpty()) {
        state.settingsLists =
            ReadSettingsFile(choice.settingsPath, [this](const QString &line) { LogDebug(line); });
        return;
    }
    if (choice.mode == 0)
        return;
    // Only a non-zero mode copies its fields and writes its log line to the main log.
    mode.startMode = choice.mode;
    mode.pointsAccess = choice.pointsAccess;
    mode.expectedCentre = choice.expectedCentre;
    mode.expectedAccessIndex = choice.expectedAccessIndex;
    LogMain(choice.logLine);
}
