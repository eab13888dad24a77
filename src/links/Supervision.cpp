// Link supervision: the answer time-out, the synchronisation command and its automatic
// repetition, the "Synchro", "Lecteur" and "Antenne" buttons, and the wait for a reader's
// link after a restart.
#include <QElapsedTimer>

#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::TimerTimeOutTimer()
{
    dm.TimerTimeOut.setEnabled(false);
    LogMain(dm.timeoutMessage(send.linkKind));
    LogDebug(QStringLiteral("-TIMEOUT lect:") + QString::number(send.linkKind));
    SetAnswerReceived();
}

void TfPrincipale::Synchronise(int reader)
{
    KillOtherServers();
    if (send.busy)
        return;
    if (send.udpMode) {
        FillCommandFields(QStringLiteral(":E0:00:00:00"));
        if (ui::Button *sendUdp = control<ui::Button>(QStringLiteral("bSendUDP")))
            sendUdp->click();
        return;
    }
    SendCommand(QString::number(reader), QStringLiteral("FD"), QStringLiteral("E0"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::StartResynchronisation()
{
    // Restarted: a new countdown of 200 ms.
    dm.TimerReSynch.setEnabled(false);
    dm.TimerReSynch.setEnabled(true);
}

void TfPrincipale::TimerReSynchTimer()
{
    dm.TimerReSynch.setEnabled(false);
    if (cbSynchro.checked())
        Synchronise(ReaderNumber());
}

void TfPrincipale::cbSynchroClick()
{
    dm.TimerReSynch.setEnabled(false);
}

void TfPrincipale::bSynchroClick()
{
    bSynchro.setEnabled(false);
    LogMain(QStringLiteral("synchronisation"));
    Synchronise(ReaderNumber());
    bSynchro.setEnabled(true);
}

void TfPrincipale::btn1Click()
{
    eNumLect.setText(QStringLiteral("1"));
    bSynchro.click();
}

void TfPrincipale::btn2Click()
{
    eNumLect.setText(QStringLiteral("129"));
    bSynchro.click();
}

int TfPrincipale::ReaderNumber() const
{
    return eNumLect.text().trimmed().toInt();
}

void TfPrincipale::WaitForReaderLink()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        // The selected reader's link: IP and serial links are always there, USB needs the reader.
        const int link = SelectedReaderLink();
        if (link == LINK_IP || link > 0 || (link == LINK_USB && dm.usbPresent)) {
            SendListageCommand();
            return;
        }
        LogMain(QStringLiteral("veuillez patienter.."));
        LogDebug(QStringLiteral("delay2000"));
        if (!Delay(1500))
            return;
    }
}
