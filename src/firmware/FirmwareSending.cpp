// The sending of the records and the watchdog of the update script's steps.
#include "firmware/FirmwarePanel.h"

#include <QDateTime>

#include <algorithm>

#include "engine/LinkKind.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Tables.h"

namespace firmware {

// Scales a script timer length by the settings' percentage, never below 50 ms: 1000 ms at 50 %
// gives 500 ms, while at 2 % it gives 20 ms, which is raised to 50.
int FirmwarePanel::ScriptMs(int ms)
{
    return std::max(50, ms * ToolSettings::current().scriptTimerPercent / 100);
}

// Leaves the step acknowledged at -1, so the advance in TimerCmdTimer adds one and turns it into
// step 0.
void FirmwarePanel::FailStep()
{
    script().step = -1;
    script().state = SCR_ACK;
}

void FirmwarePanel::TimerCmdTimer()
{
    engine::ScriptStatus &s = script();
    // Each tick stops the watchdog and sets its period to ScriptMs(1000); only the branches that
    // keep waiting start it again.
    TimerCmd.setEnabled(false);
    TimerCmd.setInterval(ScriptMs(1000));
    LogDebug(QStringLiteral(">TimerCmd ") + s.text());
    if (s.state == SCR_OFF) {
        // A Listage by the technician stopped the script: the controls come back.
        SetFirmwarePath({});
        ReleaseControls();
        LogDebug(QStringLiteral("<TimerCmd ") + s.text());
        Fail(QStringLiteral("mise à jour interrompue par un Listage"));
        EndUpdate(false);
        emit scriptEnded(false);
        return;
    }
    if (state.sending) {
        // Records are still going out (a slow link): each has its own answer time-out.
        TimerCmd.setEnabled(true);
        LogDebug(QStringLiteral("<TimerCmd ") + s.text());
        return;
    }
    // The step's time-out: whatever frames came meanwhile, a step not acknowledged ends the
    // script as a failure (the answer-OK flag of some other frame confirms nothing).
    const qint64 elapsed = state.stepStart.isValid() ? state.stepStart.elapsed() : 0;
    const bool timedOut = s.state == SCR_WAITING && (state.timeout < 0 || state.timeout < elapsed);
    if (timedOut) {
        selection().StopRescan();
        LogDebug(QStringLiteral("-Pas de réponse en script (%1)").arg(state.timeout));
        LogMain(QStringLiteral("* plus de réponse du lecteur *"));
        Fail(s.step == SCRP_REBOOT
                 ? QStringLiteral("le lecteur %1 n'est pas revenu après son redémarrage").arg(s.targetReader)
                 : QStringLiteral("plus de réponse du lecteur"));
        FailStep();
        readProgress().setPosition(0);
        writeProgress().setPosition(0);
    }
    // The synchronisation's own answer was not a success.
    if (timedOut || (s.step == SCRP_SYNCHRO && !state.confirmed)) {
        LogDebug(QStringLiteral("-Erreur pendant le script"));
        Fail(QStringLiteral("le lecteur %1 ne s'est pas synchronisé").arg(s.targetReader));
        FailStep();
        selection().StartRescan();
    }
    // A return (into the bootloader, or after the final restart) acknowledged by a rescan that
    // any reader of the bus may have answered: the reader updated must answer under its own
    // number before the script goes on.
    if (s.state == SCR_ACK && (s.step == SCRP_LISTAGE || s.step == SCRP_REBOOT) && !ConfirmReturn()) {
        selection().StartRescan();
        TimerCmd.setEnabled(true);
        LogDebug(QStringLiteral("<TimerCmd ") + s.text());
        return;
    }
    if (s.state == SCR_ACK) {
        // Once the step reaches SCRP_END, the script goes to SCRP_ARRET.
        s.step = s.step + 1;
        if (s.step >= SCRP_END)
            s.step = SCRP_ARRET;
        LogDebug(QStringLiteral("-script:etape suivante (") + s.text().section(u'/', 1) + u')');
        GoScript();
    } else if (s.step > 0 && s.state > 0) {
        TimerCmd.setEnabled(true);
    }
    LogDebug(QStringLiteral("<TimerCmd ") + s.text());
}

void FirmwarePanel::SendFOVL()
{
    writeProgress().setPosition(0);
    LogMain(QStringLiteral("Envoi du firmware en cours, ne pas débrancher le lecteur..."));
    LogDebug(QStringLiteral(" timercmd ") + QString::number(TimerCmd.interval()));
    // While this is set, the watchdog's ticks only re-arm it. It is cleared at the end, whichever
    // way the loop stopped.
    state.sending = true;
    state.bytesSent = 0;
    state.recordsSent = 0;
    RecordWalk walk(buffer.bytes());
    // groupStart is true before the first record and after each record that closes a group, so the
    // watchdog restarts once per group, at its load.
    bool groupStart = true;
    for (;;) {
        const PackageRecord r = walk.next();
        if (groupStart && r.kind == PackageRecord::Kind::Load) {
            // The watchdog counts from this group.
            TimerCmd.setEnabled(false);
            TimerCmd.setEnabled(true);
        }
        groupStart = r.endsGroup;
        bool stop = false;
        switch (r.kind) {
        case PackageRecord::Kind::Load:
        case PackageRecord::Kind::Activate: {
            const bool load = r.kind == PackageRecord::Kind::Load;
            if (!load)
                LogMain(QStringLiteral("Activation du nouveau firmware"));
            const engine::Answer a = SendToReader(r.ins(), 0, 0, r.data);
            if (!a.ok) {
                LogMain(QStringLiteral("Erreur lors de la programmation"));
                const QString why = a.received ? StatusMessage(a.status) : QStringLiteral("pas de réponse");
                LogDebug((load ? QStringLiteral("-send fovl error (L): ")
                               : QStringLiteral("-send fovl error (A): ")) +
                         why);
                // The record number is one-based: with two records acknowledged, a refusal of the
                // third reads "enregistrement 3". Without a status message the status is shown in
                // hex, so 10 becomes "$0A".
                Fail(QStringLiteral("programmation interrompue : enregistrement %1 %2 (%3)")
                         .arg(state.recordsSent + 1)
                         .arg(a.received ? QStringLiteral("refusé") : QStringLiteral("sans réponse"))
                         .arg(why.isEmpty()
                                  ? QStringLiteral("$%1").arg(a.status, 2, 16, QLatin1Char('0')).toUpper()
                                  : why));
                stop = true;
            }
            break;
        }
        case PackageRecord::Kind::Reboot:
            LogDebug(
                QStringLiteral("-send reboot (%1)").arg(QDateTime::currentMSecsSinceEpoch() % 0x100000000LL));
            LogMain(QStringLiteral("Redémarrage du lecteur..."));
            // The reboot's answer is discarded, so the record counts as sent whatever the reader
            // replies.
            SendToReader(0x01, 0, 0);
            break;
        case PackageRecord::Kind::End:
            LogDebug(QStringLiteral("Fin émission firmware"));
            LogMain(QStringLiteral("Fin émission firmware"));
            readProgress().setPosition(0);
            writeProgress().setPosition(0);
            state.updated = true;
            // The end marker reports the whole package as sent, and it is not itself counted as a
            // record because the loop stops before the count.
            state.bytesSent = buffer.packageSize();
            emit recordsProgress(state.bytesSent, state.recordsSent, buffer.packageSize());
            stop = true;
            break;
        case PackageRecord::Kind::Invalid:
            LogDebug(QStringLiteral("Erreur format fichier"));
            LogMain(QStringLiteral("Erreur format fichier"));
            Fail(QStringLiteral("paquet invalide à l'octet %1 (format du fichier)").arg(r.offset));
            stop = true;
            break;
        }
        if (stop)
            break;
        ++state.recordsSent;
        // A last record completed by the buffer's 0xFF bytes ends past the package, so a 100-byte
        // package whose last record ends at 103 reports 100.
        state.bytesSent = qMin<qint64>(walk.position(), buffer.packageSize());
        if (r.endsGroup)
            writeProgress().stepBy(r.kind == PackageRecord::Kind::Reboot ? 2 : int(r.data.size()));
        emit recordsProgress(state.bytesSent, state.recordsSent, buffer.packageSize());
    }
    writeProgress().setPosition(0);
    state.sending = false;
}

} // namespace firmware
