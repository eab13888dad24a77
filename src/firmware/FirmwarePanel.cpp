#include "firmware/FirmwarePanel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/LinkKind.h"
#include "platform/OtherPrograms.h"
#include "protocol/Codec.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace firmware {

namespace {

QString Bool(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// "Name|*.a|Other|*.b" as the file dialog takes it: "Name (*.a);;Other (*.b)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return out.join(QStringLiteral(";;"));
}

QString TooLarge(qint64 size)
{
    return QStringLiteral("Erreur : le firmware fait %1 octets, plus que les %2 octets de la mémoire de "
                          "programmation ; rien n'est envoyé")
        .arg(size)
        .arg(kFirmwareBufferSize);
}

} // namespace

FirmwarePanel::FirmwarePanel(engine::Services &services, QObject *parent)
    : engine::Subsystem(services, QStringLiteral("firmware"), parent),
      Firmwarelecteur1(pmFirmware.addItem(QStringLiteral("Firmwarelecteur1"), QStringLiteral("Firmware lecteur"))),
      Firmwareantenneactive1(
          pmFirmware.addItem(QStringLiteral("Firmwareantenneactive1"), QStringLiteral("Firmware antenne active")))
{
    // The transfer judges its own answers (load, activate).
    router().acknowledge({0xD0, 0xD1});
    connect(&bFirmware, &ui::Control::clicked, this, &FirmwarePanel::bFirmwareClick);
    connect(&Firmwarelecteur1, &ui::Control::clicked, this, &FirmwarePanel::Firmwarelecteur1Click);
    connect(&Firmwareantenneactive1, &ui::Control::clicked, this, &FirmwarePanel::Firmwareantenneactive1Click);
    connect(&btn5, &ui::Control::clicked, this, &FirmwarePanel::Firmwarelecteur1Click);
    connect(&btn6, &ui::Control::clicked, this, &FirmwarePanel::Firmwareantenneactive1Click);
    connect(&TimerCmd, &ui::Timer::timer, this, &FirmwarePanel::TimerCmdTimer);
}

void FirmwarePanel::SetFirmwarePath(const QString &path)
{
    state.firmwarePath = path;
    port().setHoldReaderNumber(!path.isEmpty());
}

bool FirmwarePanel::ConfirmFirmwareUpdate(const QString &version, const QString &fileName)
{
    ui::MessageRequest r;
    r.kind = ui::MessageKind::Confirmation;
    r.title = QStringLiteral("*** Mise à jour du firmware ***");
    r.text = QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> ") + version.toHtmlEscaped() +
             QStringLiteral("<br><b>vers:</b> ") + QFileInfo(fileName).fileName().toHtmlEscaped() +
             QStringLiteral("<br><i>vérifiez la compatibilité</i>");
    r.buttons = ui::DialogButton::Cancel | ui::DialogButton::Ok;
    r.defaultButton = ui::DialogButton::Ok;
    r.richText = true;
    return dialogs().message(r) != ui::DialogButton::Cancel;
}

QString PackageRefusal(const QByteArray &package, bool protectedFrames)
{
    if (package.size() > kFirmwareBufferSize)
        return TooLarge(package.size());
    if (!protectedFrames)
        return {};
    // A protected frame carries at most kMaxProtectedCommandData bytes: a longer record could
    // not go out, and the reader would be left half programmed.
    FirmwareBuffer copy;
    copy.load(package);
    RecordWalk walk(copy.bytes());
    for (;;) {
        const PackageRecord r = walk.next();
        if (r.kind == PackageRecord::Kind::End || r.kind == PackageRecord::Kind::Invalid)
            return {};
        if (r.data.size() > kMaxProtectedCommandData)
            return QStringLiteral("Erreur : un enregistrement du firmware fait %1 octets, plus que les %2 "
                                  "d'une trame protégée (Resynchro auto) ; rien n'est envoyé")
                .arg(r.data.size())
                .arg(kMaxProtectedCommandData);
    }
}

QString FirmwarePanel::PackageRefusal(const QByteArray &package) const
{
    return firmware::PackageRefusal(package, port().protectionOn());
}

bool FirmwarePanel::PrepareFOVL()
{
    const QString name = QFileInfo(state.firmwarePath).fileName();
    LogMain(QStringLiteral("Préparation du firmware \"") + name + QStringLiteral("\"..."));
    buffer.load({});
    QFile file(state.firmwarePath);
    QString refusal;
    QByteArray package;
    if (!file.open(QIODevice::ReadOnly)) {
        refusal = QStringLiteral("Erreur : impossible de lire le firmware \"") + name + QStringLiteral("\" (") +
                  file.errorString() + u')';
    } else {
        // One byte more than the buffer tells a package that is too large.
        package = file.read(qint64(kFirmwareBufferSize) + 1);
        if (file.error() != QFileDevice::NoError)
            refusal = QStringLiteral("Erreur : impossible de lire le firmware \"") + name + QStringLiteral("\" (") +
                      file.errorString() + u')';
        else if (package.size() > kFirmwareBufferSize)
            refusal = TooLarge(file.size());
        else
            refusal = PackageRefusal(package);
    }
    if (!refusal.isEmpty()) {
        LogMain(refusal);
        LogDebug(refusal);
        return false;
    }
    buffer.load(package);
    LogDebug(QStringLiteral("-size:") + QString::number(buffer.packageSize()));
    writeProgress().setMaximum(buffer.packageSize());
    LogMain(QStringLiteral("Préparation du firmware terminé."));
    return true;
}

void FirmwarePanel::Firmwarelecteur1Click()
{
    const int number = port().currentReader();
    if (number <= 0)
        return;
    if (number > 128)
        port().setCurrentReader(1);
    bFirmwareClick();
}

void FirmwarePanel::Firmwareantenneactive1Click()
{
    const int number = port().currentReader();
    if (number <= 0)
        return;
    if (number < 128)
        port().setCurrentReader(number + 128);
    LogMain(QStringLiteral("synchronisation"));
    port().Synchronise(port().currentReader());
    bFirmwareClick();
}

void FirmwarePanel::bFirmwareClick()
{
    // 1. The maker's other programs hold the readers: their launcher closes them.
    static const char *const semaphores[] = {"OVL_SEM_SRV_MESSAGE", "OVL_SEM_GESTION", "OVL_SEM_CONFIGURATION",
                                             "OVL_SEM_SERVICE"};
    bool others = false;
    for (const char *s : semaphores)
        if (SemaphoreExists(QString::fromLatin1(s))) {
            others = true;
            break;
        }
    if (others) {
        const QString launcher = MakerLauncher();
        if (!launcher.isEmpty()) {
            const QString line = QStringLiteral("logiciel Orvel detecté, fermeture logiciels");
            LogMain(line);
            LogDebug(line);
            StartMakerProgram(launcher, {QStringLiteral("-al")});
            Delay(1000);
            StartMakerProgram(QFileInfo(launcher).dir().filePath(QStringLiteral("Outils.exe")), {});
        }
    }

    // 2.
    SetFirmwarePath({});
    state.attempt = 0;
    router().setFirmwareTransfer(true);

    // 3. The package dialog, its filter after the reader's kind.
    const PackageDialogChoice choice = PackageDialogFor(selection().identity().kind);
    if (!choice.keep)
        state.dialog = choice;
    ui::FileRequest request;
    request.title = QStringLiteral("Recherche du Firmware Orvel");
    request.filter = QtFilter(state.dialog.filter);
    request.defaultSuffix = state.dialog.defaultSuffix.mid(1);
    request.acceptLabel = QStringLiteral("Charger");
    if (const auto chosen = dialogs().openFile(request))
        SetFirmwarePath(*chosen);

    // 4.
    if (state.firmwarePath.isEmpty() || !QFileInfo(state.firmwarePath).isFile()) {
        router().setFirmwareTransfer(false);
        return;
    }

    // A package that cannot be sent whole is refused before the reader is touched.
    {
        QFile file(state.firmwarePath);
        QString refusal;
        if (QFileInfo(state.firmwarePath).size() > kFirmwareBufferSize)
            refusal = TooLarge(QFileInfo(state.firmwarePath).size());
        else if (file.open(QIODevice::ReadOnly))
            refusal = PackageRefusal(file.read(qint64(kFirmwareBufferSize) + 1));
        if (!refusal.isEmpty()) {
            LogMain(refusal);
            LogDebug(refusal);
            SetFirmwarePath({});
            router().setFirmwareTransfer(false);
            emit scriptEnded(false);
            return;
        }
    }

    // 5.
    if (!ConfirmFirmwareUpdate(selection().identity().version, state.firmwarePath)) {
        router().setFirmwareTransfer(false);
        return;
    }

    // 6.
    router().setFirmwareTransfer(false);
    LogMain(QStringLiteral("--Firmware"));
    LogDebug(QString());
    LogDebug(QString());
    LogDebug(QStringLiteral("-******************* Firmware *******************"));
    const engine::SendDelays delays = port().sendDelays();
    LogDebug(QStringLiteral("delay1:") + QString::number(delays.wait1));
    LogDebug(QStringLiteral("delay2:") + QString::number(delays.wait2));
    LogDebug(QStringLiteral("delay3:") + QString::number(delays.wait3));

    // 7.
    bFirmware.setEnabled(false);
    emit events().updateControlsLocked(true);

    // 8.
    script().targetReader = port().currentReader();
    const int link = selection().SelectedReaderLink();
    if (link > 0)
        port().OpenSerialPort(link);
    port().setLinkKind(link);

    // 9.
    state.armed = true;
    emit events().firmwareScriptArmed();
}

void FirmwarePanel::Timer1Timer()
{
    // Only a confirmed update starts the script.
    if (!state.armed)
        return;
    state.armed = false;
    emit events().readerDisplayReset();
    LogMain(QString());
    LogMain(QStringLiteral("Mise à jour du firmware %1 - recherche d'opération...").arg(state.attempt + 1));
    LogDebug(QString());
    LogDebug(QStringLiteral("-MISE A JOUR DU FIRMWARE %1").arg(state.attempt + 1));
    state.updated = false;
    state.failure.clear();
    script().step = selection().IsBootloader() ? SCRP_ENVOI : SCRP_BTL;
    readProgress().setPosition(0);
    readProgress().setMaximum(8 - script().step);
    script().state = SCR_ACK;
    GoScript();
}

void FirmwarePanel::GoScript()
{
    engine::ScriptStatus &s = script();
    LogDebug(QStringLiteral(">GoScript ") + s.text());
    selection().StopRescan();
    bool endNow = false;

    if (s.step == SCRP_ARRET) {
        SetFirmwarePath({});
        const bool ok = port().lastAnswer().ok;
        LogDebug(QStringLiteral("-Script terminé, updated:") + Bool(state.updated) + QStringLiteral("/ack:") +
                 Bool(ok));
        s.state = SCR_WAITING;
        const bool success = state.updated && ok;
        if (success) {
            port().setAnswerTimeout(1000);
            LogDebug(QStringLiteral("-Firmware ok"));
            LogMain(QStringLiteral("-Firmware lecteur mis à jour avec succès."));
            port().WaitForReaderLink();
            const ReaderIdentity &id = selection().identity();
            emit events().freshConfigurationProposed(id.build);
            if (!selection().SelectedReaderMini() && id.build < 500)
                LogMain(QStringLiteral("V4 : Reprogrammer les reglages lecteur"));
            if (services().actions) {
                services().actions->BeepReader(1);
                services().actions->BeepReader(1);
            }
        }
        s.state = SCR_OFF;
        if (TimerCmd.enabled()) {
            TimerCmd.setEnabled(false);
            LogDebug(QStringLiteral("-** arret timer **"));
        }
        readProgress().setPosition(0);
        emit events().updateControlsLocked(false);
        bFirmware.setEnabled(true);
        if (!success)
            LogMain(state.failure.isEmpty() ? QStringLiteral("Echec de la mise à jour du firmware.")
                                            : QStringLiteral("Echec de la mise à jour du firmware : ") + state.failure);
        LogMain(QStringLiteral("Opérations terminées."));
        LogMain(QStringLiteral("Fin de script."));
        port().StartResynchronisation();
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        emit scriptEnded(success);
        return;
    }
    if (s.state == SCR_WAITING) {
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        return;
    }

    s.state = SCR_WAITING;
    port().clearAnswer();
    TimerCmd.setEnabled(false);
    switch (s.step) {
    case SCRP_BTL:
        emit stepStarted(QStringLiteral("SCRP_BTL"));
        LogDebug(QStringLiteral("-script:SCRP_BTL"));
        state.timeout = ScriptMs(30000);
        SendToReader(0x35, 0, 0);
        break;
    case SCRP_LISTAGE:
        emit stepStarted(QStringLiteral("SCRP_LISTAGE"));
        LogDebug(QStringLiteral("-script:SCRP_LISTAGE"));
        state.timeout = ScriptMs(30000);
        selection().setResyncOnListage(false);
        selection().StartRescan();
        break;
    case SCRP_SYNCHRO:
        emit stepStarted(QStringLiteral("SCRP_SYNCHRO"));
        LogDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        state.timeout = ScriptMs(30000);
        port().Synchronise(port().currentReader());
        break;
    case SCRP_ENVOI: {
        emit stepStarted(QStringLiteral("SCRP_ENVOI"));
        LogDebug(QStringLiteral("-script:SCRP_ENVOI-PrepareFOVL"));
        state.timeout = ScriptMs(10000);
        if (!PrepareFOVL()) {
            // The package can no longer be read: the script ends here, nothing was sent.
            state.failure = QStringLiteral("firmware illisible");
            endNow = true;
            break;
        }
        LogDebug(QStringLiteral("-script:SCRP_ENVOI-SendFOVL"));
        SendFOVL();
        LogDebug(QStringLiteral(" (") + s.text() + u')');
        s.step = SCRP_REBOOT;
        emit stepStarted(QStringLiteral("SCRP_REBOOT"));
        state.timeout = ScriptMs(30000);
        const int link = selection().SelectedReaderLink();
        if (link == LINK_IP || link > 0 || port().currentReader() == 129) {
            selection().StartRescan(ScriptMs(3000));
            LogDebug(QStringLiteral("- hid autoscan activated -1"));
        }
        emit events().readerButtonsReleased();
        bFirmware.setEnabled(true);
        break;
    }
    case SCRP_REBOOT:
        emit stepStarted(QStringLiteral("SCRP_REBOOT"));
        LogDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        state.timeout = ScriptMs(30000);
        break;
    default:
        break;
    }
    if (endNow) {
        LogDebug(QStringLiteral("<GoScript ") + s.text());
        s.step = SCRP_ARRET;
        s.state = SCR_ACK;
        GoScript();
        return;
    }
    state.stepStart.start();
    readProgress().stepIt();
    TimerCmd.setInterval(ScriptMs(5000));
    TimerCmd.setEnabled(true);
    LogDebug(QStringLiteral("TimerScan:") + Bool(selection().rescanPending()));
    LogDebug(QStringLiteral("<GoScript ") + s.text());
}

} // namespace firmware
