// Answers that drive the reader session: the bootloader answer (35), the listage answers
// (54, 55) and the synchronisation answer (E0).
#include "links/Tdm01.h"
#include "platform/Clock.h"
#include "protocol/Tables.h"
#include "readers/AnswerFrame.h"
#include "shell/TfPrincipale.h"

using readers::HexByte;

namespace {

QString ScriptStateName(int state)
{
    switch (state) {
    case SCR_OFF:
        return QStringLiteral("SCR_OFF");
    case SCR_WAITING:
        return QStringLiteral("SCR_WAITING");
    case SCR_ACK:
        return QStringLiteral("SCR_ACK");
    case SCR_INIT:
        return QStringLiteral("SCR_INIT");
    default:
        return QString::number(state);
    }
}

QString ScriptStepName(int step)
{
    static const char *const names[] = {"SCRP_ARRET", "SCRP_BTL",    "SCRP_LISTAGE", "SCRP_SYNCHRO",
                                        "SCRP_ENVOI", "SCRP_REBOOT", "SCRP_END"};
    if (step >= 0 && step < int(std::size(names)))
        return QString::fromLatin1(names[step]);
    return QString::number(step);
}

} // namespace

QString TfPrincipale::ScriptStateText() const
{
    return ScriptStateName(script.state) + u'/' + ScriptStepName(script.step);
}

void TfPrincipale::BootloaderAnswer(const AnswerFrame &)
{
    if (script.state != SCR_OFF)
        LogDebug(QStringLiteral("$35 ") + ScriptStateText());
    if (!send.answerOk) {
        LogDebug(QStringLiteral("-bootloader erreur "));
        return;
    }
    if (UsbReaderAttached() && ReaderNumber() != 129)
        dm.usbPresent = false;
    LogDebug(QStringLiteral("-mode bootloader"));
    if (script.state == SCR_WAITING)
        script.state = SCR_ACK;
    dm.TimerScan.setEnabled(true);
    LogDebug(QStringLiteral("- hid autoscan activated -2"));
}

bool TfPrincipale::ListageAnswer(const AnswerFrame &f)
{
    LogDebug(u'$' + HexByte(f.ins()) + u' ' + ScriptStateText());
    if (!send.answerOk)
        return false;
    dm.TimerScan.setEnabled(false);
    Delay(10);
    cbFMI.setChecked(f.ins() == 0x55);

    if (script.state == SCR_OFF && !readers.resyncOnListage)
        EntryFromListage(f);

    if (readers.resyncOnListage || script.step == SCRP_LISTAGE) {
        const QString time = Clock::currentTime().toString(QStringLiteral("hh:mm:ss"));
        const int link = send.linkKind;
        if (link == LINK_IP)
            LogMain(time + QStringLiteral("->ip, lecteur n°") + QString::number(f.number()));
        else if (link == LINK_USB)
            LogMain(time + QStringLiteral("->usb, lecteur n°") + QString::number(f.number()));
        else
            LogMain(time + QStringLiteral("->com ") + QString::number(link) + QStringLiteral(", lecteur n°") +
                    QString::number(f.number()));
    }

    if (script.state != SCR_OFF &&
        (script.step == SCRP_BTL || script.step == SCRP_LISTAGE || script.step == SCRP_REBOOT)) {
        if ((UsbReaderAttached() && ReaderNumber() != 129) || ReaderNumber() == readers.scriptTargetReader) {
            LogDebug(QStringLiteral("- com autoscan desactivated -1"));
            script.state = SCR_ACK;
            LogDebug(QStringLiteral("-script:ok SCRP_BTL/SCRP_LISTAGE/2/SCRP_REBOOT"));
        }
    }

    if (readers.resyncOnListage) {
        LogDebug(QStringLiteral("-Listage OK, synchro..."));
        StartResynchronisation();
    }
    return true;
}

void TfPrincipale::EntryFromListage(const AnswerFrame &f)
{
    const int link = send.linkKind;
    const bool fmi = f.ins() == 0x55;
    const int number = f.number();
    if (link == LINK_IP) {
        const QString address = IpSocketAddress();
        LogDebug(QStringLiteral("+ ip ") + address);
        AddReaderEntry(LINK_IP, number, fmi, false, QString(), QStringLiteral("V4/5 IP"), address);
    } else if (link > 0) {
        LogDebug(QStringLiteral("+ com") + QString::number(link));
        AddReaderEntry(link, number, fmi, false, QString(), QStringLiteral("V4/5"), QString());
    } else if (link == LINK_USB) {
        const bool mini = readers.identity.version.contains(QLatin1String("mini"), Qt::CaseInsensitive);
        const QString name = mini ? QStringLiteral("mini") : QStringLiteral("V4/5");
        LogDebug(QStringLiteral("+ usb ") + name);
        AddReaderEntry(LINK_USB, number, fmi, readers.identity.kind == KIND_MINI, QString(), name, QString());
    }
    // No link chosen: nothing says where the reader is, so no entry is made.
}

void TfPrincipale::SynchronisationAnswer(const AnswerFrame &f)
{
    if (send.answerOk) {
        readers.syncFailures = 0;
        LogDebug(QStringLiteral("-Synchro OK"));
        if (script.state != SCR_WAITING && cbVersionAuto.checked()) {
            if (send.udpMode)
                UdpVersionReadout();
            else
                bVersionClick();
        }
        if (script.state == SCR_WAITING && script.step == SCRP_SYNCHRO) {
            script.state = SCR_ACK;
            LogDebug(QStringLiteral("-script:ok SCRP_SYNCHRO/SCRP_SYNCHRO2"));
        }
        return;
    }
    const QString message = StatusMessage(f.status());
    if (readers.syncFailures < 3) {
        ++readers.syncFailures;
        LogDebug(QStringLiteral("-Erreur synchro (") + message + QStringLiteral("), resynchro..."));
        StartResynchronisation();
        return;
    }
    readers.syncFailures = 0;
    LogMain(QStringLiteral("Impossible de synchroniser"));
    LogDebug(QStringLiteral("-Erreur synchro (") + message + u')');
    if (dialogs.question(QStringLiteral(
            "Impossible de synchroniser, désactiver la synchro pour ce lecteur ?")) == ui::DialogButton::Yes)
        cbSynchro.setChecked(false);
}
