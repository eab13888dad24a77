/*
 * Runs a firmware update of the current reader, from the click to the script's end. A click takes
 * the update job lock, closes the maker's programs, asks for a package and reads it once. It then
 * checks the package, asks for confirmation and hands package and reader to StartUpdate; if that
 * arms the script, the lock stays held. Timer1Timer starts an armed update by choosing the first
 * step. GoScript runs whichever step the shared script status names: it sends that step's command,
 * sets the status to waiting and arms TimerCmd. The script ends on SCRP_ARRET, which reports the
 * verdict, releases the controls and the lock, and emits scriptEnded.
 */
#include "firmware/FirmwarePanel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "engine/LinkKind.h"
#include "platform/OtherPrograms.h"
#include "protocol/Codec.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace firmware {

namespace {

// Formats a status as its message plus the code in two uppercase hex digits, e.g. 5 gives "$05".
// The code is appended only when the message does not already contain it, and stands alone when
// there is no message.
QString StatusText(quint8 status)
{
    const QString message = StatusMessage(status);
    const QString code = QStringLiteral("$") + QString::number(status, 16).toUpper().rightJustified(2, u'0');
    if (message.isEmpty())
        return code;
    return message.contains(code) ? message : message + QStringLiteral(", ") + code;
}

QString Bool(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// "Name|*.a|Other|*.b" as the file dialog takes it: "Name (*.a);;Other (*.b)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Names and patterns are taken in pairs, and a trailing name without a pattern is dropped,
    // e.g. "A|*.a|B" gives "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return out.join(QStringLiteral(";;"));
}

} // namespace

FirmwarePanel::FirmwarePanel(engine::Services &services, engine::ReaderPort &port,
                             engine::ReaderSelection &selection, engine::ReaderActions &actions, QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("firmware"), parent),
      Firmwarelecteur1(
          pmFirmware.addItem(QStringLiteral("Firmwarelecteur1"), QStringLiteral("Firmware lecteur"))),
      Firmwareantenneactive1(pmFirmware.addItem(QStringLiteral("Firmwareantenneactive1"),
                                                QStringLiteral("Firmware antenne active"))),
      selection_(selection),
      actions_(actions)
{
    // The transfer judges its own answers (load, activate).
    router().acknowledge({0xD0, 0xD1});
    connect(&bFirmware, &ui::Control::clicked, this, &FirmwarePanel::bFirmwareClick);
    connect(&Firmwarelecteur1, &ui::Control::clicked, this, &FirmwarePanel::Firmwarelecteur1Click);
    connect(&Firmwareantenneactive1, &ui::Control::clicked, this,
            &FirmwarePanel::Firmwareantenneactive1Click);
    // btn5 and btn6 run the same handlers as the two items of pmFirmware.
    connect(&btn5, &ui::Control::clicked, this, &FirmwarePanel::Firmwarelecteur1Click);
    connect(&btn6, &ui::Control::clicked, this, &FirmwarePanel::Firmwareantenneactive1Click);
    connect(&TimerCmd, &ui::Timer::timer, this, &FirmwarePanel::TimerCmdTimer);
    // One job at a time: no way of starting an update while a job runs.
    HoldWhileJobsRun({&bFirmware, &btn5, &btn6, &Firmwarelecteur1, &Firmwareantenneactive1});
    // "Firmware" follows the reader commands' availability; an update sets it itself.
    connect(&events(), &engine::Events::commandsAvailable, this, [this](bool enabled) {
        // While an update is armed or the script runs, this signal is ignored, so it cannot enable
        // "Firmware" in the middle of an update.
        if (!state.armed && !script().running())
            bFirmware.setEnabled(enabled);
    });
}

void FirmwarePanel::SetFirmwarePath(const QString &path)
{
    // A non-empty path makes the port hold the reader number, and clearing the path lets it go.
    // The dialog, the failed package read and the script's end all set or clear the path here.
    state.firmwarePath = path;
    port().setHoldReaderNumber(!path.isEmpty());
}

bool FirmwarePanel::ConfirmFirmwareUpdate(const QString &version, const QString &fileName)
{
    ui::MessageRequest r;
    r.kind = ui::MessageKind::Confirmation;
    r.title = QStringLiteral("*** Mise à jour du firmware ***");
    // The names are HTML-escaped because the message is rich text, and only the file name is
    // shown, not its folder.
    r.text = QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> ") + version.toHtmlEscaped() +
             QStringLiteral("<br><b>vers:</b> ") + QFileInfo(fileName).fileName().toHtmlEscaped() +
             QStringLiteral("<br><i>vérifiez la compatibilité</i>");
    r.buttons = ui::DialogButton::Cancel | ui::DialogButton::Ok;
    r.defaultButton = ui::DialogButton::Ok;
    r.richText = true;
    // Any button other than Cancel confirms the update.
    return dialogs().message(r) != ui::DialogButton::Cancel;
}

QString FirmwarePanel::PackageRefusal(const QByteArray &package) const
{
    // The check takes the current frame protection setting, so at sending time the package is
    // judged against the setting then in force.
    return firmware::PackageRefusal(package, port().protectionOn());
}

// Checks the confirmed package again and loads it into the send buffer. A refusal or a failed load
// marks the update failed and returns false so that the script ends. Otherwise the write bar is
// sized in package bytes.
bool FirmwarePanel::PrepareFOVL()
{
    const QString name = state.package.name;
    LogMain(QStringLiteral("Préparation du firmware \"") + name + QStringLiteral("\"..."));
    // The package as it was read at the confirmation: a file changed since is not sent.
    const QString refusal = PackageRefusal(state.package.bytes);
    // Because || stops at the first true operand, the load is tried only when the check raised no
    // refusal.
    if (!refusal.isEmpty() || !buffer.load(state.package.bytes)) {
        const QString line = QStringLiteral("Erreur : ") + refusal;
        LogMain(line);
        LogDebug(line);
        Fail(refusal);
        return false;
    }
    LogDebug(QStringLiteral("-size:") + QString::number(buffer.packageSize()));
    writeProgress().setMaximum(buffer.packageSize());
    LogMain(QStringLiteral("Préparation du firmware terminé."));
    return true;
}

bool FirmwarePanel::LockJob()
{
    // holdsLock_ records that this panel holds kUpdateJob, so the lock is taken at most once, and
    // UnlockJob releases only a lock that was taken.
    if (!holdsLock_)
        holdsLock_ = jobs().take(kUpdateJob);
    return holdsLock_;
}

void FirmwarePanel::UnlockJob()
{
    if (!holdsLock_)
        return;
    holdsLock_ = false;
    jobs().release(kUpdateJob);
}

// Ends the update's hold on the window: the controls are unlocked, "Firmware" is enabled and the
// job lock is given back.
void FirmwarePanel::ReleaseControls()
{
    emit events().updateControlsLocked(false);
    bFirmware.setEnabled(true);
    UnlockJob();
}

void FirmwarePanel::Firmwarelecteur1Click()
{
    if (JobRefused(QStringLiteral("firmware lecteur")))
        return;
    const int number = port().currentReader();
    if (number <= 0)
        return;
    // The antenna handler adds 128, so a number above 128 is brought back to reader 1 before the
    // common path, e.g. 130 becomes 1.
    if (number > 128)
        port().setCurrentReader(1);
    bFirmwareClick();
}

void FirmwarePanel::Firmwareantenneactive1Click()
{
    if (JobRefused(QStringLiteral("firmware antenne active")))
        return;
    const int number = port().currentReader();
    if (number <= 0)
        return;
    // Moves the number above 128, e.g. 3 becomes 131, while 128 itself stays 128; the port is
    // synchronised with the resulting number before the common path.
    if (number < 128)
        port().setCurrentReader(number + 128);
    LogMain(QStringLiteral("synchronisation"));
    port().Synchronise(port().currentReader());
    bFirmwareClick();
}

void FirmwarePanel::CloseMakerPrograms()
{
    // The maker's other programs hold the readers: their launcher closes them.
    static const char *const semaphores[] = {"OVL_SEM_SRV_MESSAGE", "OVL_SEM_GESTION",
                                             "OVL_SEM_CONFIGURATION", "OVL_SEM_SERVICE"};
    bool others = false;
    // One semaphore that exists is enough to close the programs.
    for (const char *s : semaphores)
        if (SemaphoreExists(QString::fromLatin1(s))) {
            others = true;
            break;
        }
    if (!others)
        return;
    const QString launcher = MakerLauncher();
    if (launcher.isEmpty())
        return;
    const QString line = QStringLiteral("logiciel Orvel detecté, fermeture logiciels");
    LogMain(line);
    LogDebug(line);
    // The launcher is started with "-al", and after a one-second wait the tools program in the
    // launcher's folder is started too.
    StartMakerProgram(launcher, {QStringLiteral("-al")});
    Delay(1000);
    StartMakerProgram(QFileInfo(launcher).dir().filePath(QStringLiteral("Outils.exe")), {});
}

void FirmwarePanel::bFirmwareClick()
{
    // Not inside another job, nor inside an update already under way: its package, its
    // reader number and its script stay as they are.
    if (JobRefused(kUpdateJob) || !LockJob())
        return;
    // Given back on every way out before the script is armed; the script keeps it.
    bool armed = false;
    // The guard runs on every return; once StartUpdate reports the script armed, the lock stays
    // held until ReleaseControls gives it back at the script's end.
    const auto unlock = qScopeGuard([this, &armed] {
        if (!armed)
            UnlockJob();
    });

    // 1.
    CloseMakerPrograms();

    // 2.
    SetFirmwarePath({});
    state.attempt = 0;
    // From here the router treats answers as a firmware transfer, and each return below that
    // abandons the update turns this off again.
    router().setFirmwareTransfer(true);

    // 3. The package dialog, its filter after the reader's kind.
    const PackageDialogChoice choice = PackageDialogFor(selection().identity().kind);
    // A choice with keep set leaves the filter and suffix of the last dialog in place.
    if (!choice.keep)
        state.dialog = choice;
    ui::FileRequest request;
    request.title = QStringLiteral("Recherche du Firmware Orvel");
    request.filter = QtFilter(state.dialog.filter);
    // mid(1) drops the stored suffix's first character, e.g. ".abc" gives "abc".
    request.defaultSuffix = state.dialog.defaultSuffix.mid(1);
    request.acceptLabel = QStringLiteral("Charger");
    // A cancelled dialog leaves the path empty, since it was cleared above, so step 4 stops there.
    if (const auto chosen = dialogs().openFile(request))
        SetFirmwarePath(*chosen);

    // 4.
    if (state.firmwarePath.isEmpty() || !QFileInfo(state.firmwarePath).isFile()) {
        router().setFirmwareTransfer(false);
        return;
    }

    // The package is read once, here: a package that cannot be sent whole is refused before
    // the reader is touched, and what is confirmed is what the sending sends.
    const PackageRead read = ReadPackage(state.firmwarePath, port().protectionOn());
    if (!read) {
        SetFirmwarePath({});
        router().setFirmwareTransfer(false);
        const QString line = QStringLiteral("Erreur : ") + read.reason;
        LogMain(line);
        LogDebug(line);
        // A fresh result ensures nothing of an earlier update survives, and scriptEnded(false)
        // reports the failure even though the script never ran.
        result_ = UpdateResult();
        result_.reader = port().currentReader();
        result_.packageName = read.package.name;
        result_.fail(read.reason);
        emit scriptEnded(false);
        return;
    }

    // Padding reported by the package walk is logged in both logs, but it does not stop the
    // update.
    if (const QString padding = PaddingText(read.walk); !padding.isEmpty()) {
        LogMain(QStringLiteral("Firmware : ") + padding);
        LogDebug(QStringLiteral("Firmware : ") + padding);
    }

    // 5.
    if (!ConfirmFirmwareUpdate(selection().identity().version, state.firmwarePath)) {
        router().setFirmwareTransfer(false);
        return;
    }

    // 6. to 9.
    armed = StartUpdate(port().currentReader(), read.package);
}

void FirmwarePanel::Timer1Timer()
{
    // Only a confirmed update starts the script, and never a second one over a script that
    // runs: its acknowledgement is its own steps'.
    if (!state.armed)
        return;
    // An update armed while a script runs is dropped, not deferred: armed goes false and the
    // refusal is logged.
    if (script().running()) {
        state.armed = false;
        const QString line =
            engine::JobLock::RefusalLine(kUpdateJob, QStringLiteral("script de mise à jour en cours"));
        LogMain(line);
        LogDebug(line);
        return;
    }
    state.armed = false;
    emit events().readerDisplayReset();
    LogMain(QString());
    // attempt counts from 0, so the first attempt is logged as 1.
    LogMain(QStringLiteral("Mise à jour du firmware %1 - recherche d'opération...").arg(state.attempt + 1));
    LogDebug(QString());
    LogDebug(QStringLiteral("-MISE A JOUR DU FIRMWARE %1").arg(state.attempt + 1));
    state.updated = false;
    state.failure.clear();
    state.confirmed = false;
    state.rebootConfirmed = false;
    state.recordsSent = 0;
    state.bytesSent = 0;
    state.lastStep.clear();
    script().step = selection().IsBootloader() ? SCRP_ENVOI : SCRP_BTL;
    readProgress().setPosition(0);
    // The bar's length follows the first step, e.g. SCRP_BTL (1) gives 7 and SCRP_ENVOI (4) gives
    // 4.
    readProgress().setMaximum(8 - script().step);
    // SCR_ACK makes GoScript send the first step's command, where SCR_WAITING would make it return
    // at once.
    script().state = SCR_ACK;
    GoScript();
}

void FirmwarePanel::GoScript()
{
    engine::ScriptStatus &s = script();
    LogDebug(QStringLiteral(">GoScript ") + s.text());
    // The rescan is stopped at each call, and only SCRP_LISTAGE and the move to SCRP_REBOOT start
    // it again.
    selection().StopRescan();
    bool endNow = false;

    if (s.step == SCRP_ARRET) {
        SetFirmwarePath({});
        // A success only when every record was acknowledged and the reader updated answered
        // under its own number after its restart.
        const bool ok = state.rebootConfirmed;
        LogDebug(QStringLiteral("-Script terminé, updated:") + Bool(state.updated) + QStringLiteral("/ack:") +
                 Bool(ok));
        s.state = SCR_WAITING;
        // Success needs both flags, e.g. a reader that was updated but never confirmed after its
        // restart still fails.
        const bool success = state.updated && ok;
        EndUpdate(success);
        if (success) {
            // After a success the answer time-out is set to 1000 ms, and the link is awaited
            // before the identity's build is read for the configuration proposal.
            port().setAnswerTimeout(1000);
            LogDebug(QStringLiteral("-Firmware ok"));
            LogMain(QStringLiteral("-Firmware lecteur mis à jour avec succès."));
            port().WaitForReaderLink();
            const ReaderIdentity &id = selection().identity();
            emit events().freshConfigurationProposed(id.build);
            // The reprogramming reminder is logged only for a reader that is not mini and whose
            // build is below 500.
            if (!selection().SelectedReaderMini() && id.build < 500)
                LogMain(QStringLiteral("V4 : Reprogrammer les reglages lecteur"));
            actions_.BeepReader(1);
            actions_.BeepReader(1);
        }
        s.state = SCR_OFF;
        // TimerCmd is stopped so that no later tick acts on the finished script.
        if (TimerCmd.enabled()) {
            TimerCmd.setEnabled(false);
            LogDebug(QStringLiteral("-** arret timer **"));
        }
        readProgress().setPosition(0);
        ReleaseControls();
        if (!success)
            LogMain(QStringLiteral("Echec de la mise à jour du firmware : ") + result_.reason);
        LogMain(QStringLiteral("Opérations terminées."));
        LogMain(QStringLiteral("Fin de script."));
        // Resynchronisation starts after the controls and the lock are released and before
        // scriptEnded, so listeners see the state as SCR_OFF.
        port().StartResynchronisation();
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        emit scriptEnded(success);
        return;
    }
    // A step still waiting for its acknowledgement is not sent again.
    if (s.state == SCR_WAITING) {
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        return;
    }

    // Each step starts unconfirmed with no answer left over from the last one. TimerCmd stays off
    // while the step's command is sent and is armed only at the end.
    s.state = SCR_WAITING;
    port().clearAnswer();
    state.confirmed = false;
    TimerCmd.setEnabled(false);
    switch (s.step) {
    case SCRP_BTL:
        emit stepStarted(QStringLiteral("SCRP_BTL"));
        LogDebug(QStringLiteral("-script:SCRP_BTL"));
        state.lastStep = QStringLiteral("SCRP_BTL");
        // Each step's time-out goes through ScriptMs: SCRP_ENVOI uses 10000, and the other steps
        // use 30000.
        state.timeout = ScriptMs(30000);
        {
            const engine::Answer a = SendToReader(0x35, 0, 0);
            // There are three outcomes: ok confirms the step, an answer or a non-zero status fails
            // the update and ends the script, and no answer at all leaves the step waiting.
            if (a.ok) {
                state.confirmed = true;
            } else if (a.received || a.status != 0) {
                // Refused, or answered with a status that the link sets aside (0x53: the
                // session lost, the command not carried out).
                // The reader refuses its bootloader: nothing more is tried.
                const QString why = QStringLiteral("le lecteur %1 refuse le passage en bootloader (%2)")
                                        .arg(s.targetReader)
                                        .arg(StatusText(a.status));
                LogMain(QStringLiteral("Erreur : ") + why);
                Fail(why);
                endNow = true;
            }
            // No answer: a USB reader may leave before answering; its return acknowledges the step.
        }
        break;
    case SCRP_LISTAGE:
        emit stepStarted(QStringLiteral("SCRP_LISTAGE"));
        LogDebug(QStringLiteral("-script:SCRP_LISTAGE"));
        state.lastStep = QStringLiteral("SCRP_LISTAGE");
        state.timeout = ScriptMs(30000);
        // The next listage answer adds an entry instead of starting a resynchronisation, and
        // StartRescan without an argument uses the interval set last.
        selection().setResyncOnListage(false);
        selection().StartRescan();
        break;
    case SCRP_SYNCHRO:
        emit stepStarted(QStringLiteral("SCRP_SYNCHRO"));
        LogDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        state.lastStep = QStringLiteral("SCRP_SYNCHRO");
        state.timeout = ScriptMs(30000);
        {
            // The step's verdict is the answer to this synchronisation, from the reader updated.
            const engine::Answer a = port().Synchronise(s.targetReader);
            // Without an answer the step stays unconfirmed and no failure is recorded; only an
            // answer or a status records the refusal.
            state.confirmed = a.ok;
            if (!a.ok && (a.received || a.status != 0))
                Fail(QStringLiteral("le lecteur %1 refuse la synchronisation (%2)")
                         .arg(s.targetReader)
                         .arg(StatusText(a.status)));
        }
        break;
    case SCRP_ENVOI: {
        emit stepStarted(QStringLiteral("SCRP_ENVOI"));
        LogDebug(QStringLiteral("-script:SCRP_ENVOI-PrepareFOVL"));
        state.lastStep = QStringLiteral("SCRP_ENVOI");
        state.timeout = ScriptMs(10000);
        // When PrepareFOVL fails, it has already recorded the failure, so this only ends the
        // script.
        if (!PrepareFOVL()) {
            // The package cannot be sent whole: the script ends here, nothing was sent.
            endNow = true;
            break;
        }
        LogDebug(QStringLiteral("-script:SCRP_ENVOI-SendFOVL"));
        SendFOVL();
        LogDebug(QStringLiteral(" (") + s.text() + u')');
        // SCRP_ENVOI moves to SCRP_REBOOT in the same call once the package is sent, and the
        // script then waits in that step.
        s.step = SCRP_REBOOT;
        state.lastStep = QStringLiteral("SCRP_REBOOT");
        emit stepStarted(QStringLiteral("SCRP_REBOOT"));
        state.timeout = ScriptMs(30000);
        const int link = selection().SelectedReaderLink();
        // The rescan starts after 3000 ms only for an IP link, a link number above 0 or reader
        // 129; any other link gets no rescan here.
        if (link == LINK_IP || link > 0 || port().currentReader() == 129) {
            selection().StartRescan(ScriptMs(3000));
            LogDebug(QStringLiteral("- hid autoscan activated -1"));
        }
        emit events().readerButtonsReleased();
        // "Firmware" is enabled while the reboot is awaited, though holdsLock_ keeps the job lock
        // until ReleaseControls.
        bFirmware.setEnabled(true);
        break;
    }
    // SCRP_REBOOT sends nothing: it only refreshes its time-out and announces the step.
    case SCRP_REBOOT:
        state.lastStep = QStringLiteral("SCRP_REBOOT");
        emit stepStarted(QStringLiteral("SCRP_REBOOT"));
        LogDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        state.timeout = ScriptMs(30000);
        break;
    default:
        break;
    }
    // An early end sets SCRP_ARRET as acknowledged and calls GoScript once more, so the failure
    // goes through the common end.
    if (endNow) {
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        s.step = SCRP_ARRET;
        s.state = SCR_ACK;
        GoScript();
        return;
    }
    // stepStart restarts for this step, the read bar advances by one, and TimerCmd is armed at
    // ScriptMs(5000).
    state.stepStart.start();
    readProgress().stepIt();
    TimerCmd.setInterval(ScriptMs(5000));
    TimerCmd.setEnabled(true);
    LogDebug(QStringLiteral("TimerScan:") + Bool(selection().rescanPending()));
    LogDebug(QStringLiteral("<GoScript ") + s.text());
}

} // namespace firmware
