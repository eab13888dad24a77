// Start-up: the window's creation handler, the deferred initialisation on the first tick
// of Timer1, and the command-line modes.
#include "links/Tdm01.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "protocol/Conversions.h"
#include "shell/CommandLine.h"
#include "shell/TfPrincipale.h"

namespace {
const QString kOtherProgramsWarning = QStringLiteral("!!!!! Quittez tous les logiciels Orvel");
} // namespace

void TfPrincipale::FormCreate()
{
    shell.debugLogFileName = NextDebugLogFileName();
    recv.buffer.clear();
    recv.queue.clear();
    dm.serialPortList.clear();
    JvPageControl1.setActivePageIndex(0);
    JvPageControl2.setActivePageIndex(0);
    rgReader.clearItems();
    rgReader.setColumns(1);
    send.linkKind = LINK_NONE;
    send.firmwareTransfer = false;
    UpdateCommandButtons();
}

void TfPrincipale::Timer1Timer()
{
    if (!shell.initDone) {
        Timer1.setEnabled(false);
        DeferredInitialisation();
        return;
    }
    // Later ticks drive the firmware update script (src/firmware/).
}

void TfPrincipale::DeferredInitialisation()
{
    // 1. First tab; the global state back to its start values.
    JvPageControl1.setActivePageIndex(0);
    shell.startMode = 0;
    shell.expectedCentre.clear();
    shell.expectedAccessIndex = 0;
    shell.pointsAccess = false;
    script.state = SCR_INIT;
    script.step = SCRP_ARRET;
    send.busy = false;
    send.answerReceived = false;
    send.lastStatus = 0;
    send.answerOk = false;

    // 2. Window height and position.
    emit fitToScreenRequested(75);

    // 3.
    LogMain(QStringLiteral("Démarrage de l'application"));
    JvSpecialProgress1.setMaximum(3);
    JvSpecialProgress1.setPosition(0);

    // 4.
    UsbListBox1.clearItems();
    dm.OpenResponseTimes();

    // 5.
    dm.serialPortList = dm.EnumerateSerialPorts();
    JvSpecialProgress1.stepIt();

    // 6.
    LogMain(QStringLiteral("Initialisation des paramètres"));
    eIPfixe.setText(FixedAddressFor(services.localAddress ? services.localAddress() : QString()));
    JvSpecialProgress1.stepIt();

    // 7. The maker's programs only get a warning here; nothing is closed.
    try {
        const auto exists = [this](const char *name) {
            return services.semaphoreExists && services.semaphoreExists(QString::fromLatin1(name));
        };
        if (exists("SEMREZI11") || exists("OVL_SEM_SERVICE") || exists("OVL_SEM_SRV_MESSAGE"))
            LogMain(kOtherProgramsWarning);
    } catch (...) {
    }

    // 8.
    shell.logFolder = LogFolder();
    JvSpecialProgress1.stepIt();
    JvSpecialProgress1.setPosition(0);

    // 9.
    for (QStringList &list : shell.settingsLists)
        list.clear();

    // 10.
    ApplyCommandLine();

    // 11.
    script.state = SCR_OFF;

    // 12.
    ShowConfigBitHints();

    // 13.
    LogDebug(QStringLiteral("-init done."));
    for (ui::CheckBox *box : {&cbUSB, &cbCom, &cbIP}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    shell.initDone = true;
    emit initialised();
}

void TfPrincipale::ApplyCommandLine()
{
    const StartModeChoice choice = ChooseStartMode(arguments);
    if (!choice.settingsPath.isEmpty()) {
        shell.settingsLists =
            ReadSettingsFile(choice.settingsPath, [this](const QString &line) { LogDebug(line); });
        return;
    }
    if (choice.mode == 0)
        return;
    shell.startMode = choice.mode;
    shell.pointsAccess = choice.pointsAccess;
    shell.expectedCentre = choice.expectedCentre;
    shell.expectedAccessIndex = choice.expectedAccessIndex;
    LogMain(choice.logLine);
}

void TfPrincipale::ShowConfigBitHints()
{
    for (int n = 1; n <= 16; ++n) {
        ui::CheckBox *box = cbCfg(n);
        const int tag = box->tag();
        box->setShowHint(true);
        const QString mask = QStringLiteral("%1").arg(1u << tag, 4, 16, QLatin1Char('0')).toUpper();
        box->setHint(QStringLiteral("bit %1 (2^%2 = 0x%3)").arg(tag + 1).arg(tag).arg(mask));
    }
}

QString TfPrincipale::FixedAddressFor(const QString &hostAddress)
{
    return QStringLiteral("%1.%2.%3.180")
        .arg(IpOctet(hostAddress, 1))
        .arg(IpOctet(hostAddress, 2))
        .arg(IpOctet(hostAddress, 3));
}
