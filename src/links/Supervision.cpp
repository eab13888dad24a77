// Link supervision: the answer time-out, the synchronisation command with its answer and
// its automatic repetition, the "Synchro", "Lecteur" and "Antenne" buttons, and the wait
// for a reader's link after a restart.
#include <QElapsedTimer>

#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace links {

// Called when the answer time-out fires. The timer is switched off first so it fires once per
// wait. EndWait receives an empty answer, so whatever waits on the link sees no reply.
void LinksPanel::TimerTimeOutTimer()
{
    dm.TimerTimeOut.setEnabled(false);
    LogMain(dm.timeoutMessage(send.linkKind));
    LogDebug(QStringLiteral("-TIMEOUT lect:") + QString::number(send.linkKind));
    EndWait({});
}

// Other servers are killed on every call, even when a send is already in progress and nothing is
// sent. In that busy case the answer is empty. Otherwise the command is ins 0xE0 for the given
// reader, sent over UDP or through Send.
engine::Answer LinksPanel::Synchronise(int reader)
{
    services().otherPrograms->KillOtherServers();
    if (send.busy)
        return {};
    if (send.udpMode) {
        // Over UDP the synchronisation goes by the MAC address of the module.
        return udp_.SynchroniseOverUdp(reader);
    }
    engine::Command c;
    c.reader = reader;
    c.ins = 0xE0;
    return Send(c);
}

// Every outcome returns Step::Next. A success clears the failure count. The synchronised event is
// emitted only outside a waiting script and outside a synchronisation made for a command. A
// waiting script at SCRP_SYNCHRO is acknowledged.
engine::Step LinksPanel::SynchronisationAnswer(const AnswerFrame &f, bool ok)
{
    engine::ScriptStatus &s = script();
    if (ok) {
        links.syncFailures = 0;
        LogDebug(QStringLiteral("-Synchro OK"));
        if (s.state != SCR_WAITING && !synchronisingForCommand_)
            emit events().synchronised();
        if (s.state == SCR_WAITING && s.step == SCRP_SYNCHRO) {
            s.state = SCR_ACK;
            LogDebug(QStringLiteral("-script:ok SCRP_SYNCHRO/SCRP_SYNCHRO2"));
        }
        return engine::Step::Next;
    }
    const QString message = StatusMessage(f.status());
    // Failures 1 to 3 raise syncFailures to 1, 2 and 3 and restart the countdown. The fourth
    // failure in a row resets the count and asks whether to uncheck cbSynchro.
    if (links.syncFailures < 3) {
        ++links.syncFailures;
        LogDebug(QStringLiteral("-Erreur synchro (") + message + QStringLiteral("), resynchro..."));
        StartResynchronisation();
        return engine::Step::Next;
    }
    links.syncFailures = 0;
    LogMain(QStringLiteral("Impossible de synchroniser"));
    LogDebug(QStringLiteral("-Erreur synchro (") + message + u')');
    if (dialogs().question(QStringLiteral(
            "Impossible de synchroniser, désactiver la synchro pour ce lecteur ?")) == ui::DialogButton::Yes)
        cbSynchro.setChecked(false);
    return engine::Step::Next;
}

void LinksPanel::StartResynchronisation()
{
    // Restarted: a new countdown of 200 ms.
    dm.TimerReSynch.setEnabled(false);
    dm.TimerReSynch.setEnabled(true);
}

// The resynchronisation is skipped if cbSynchro was unchecked during the countdown.
void LinksPanel::TimerReSynchTimer()
{
    dm.TimerReSynch.setEnabled(false);
    if (cbSynchro.checked())
        Synchronise(ReaderNumber());
}

void LinksPanel::cbSynchroClick()
{
    dm.TimerReSynch.setEnabled(false);
}

void LinksPanel::setProtection(bool on)
{
    cbSynchro.setChecked(on);
    dm.TimerReSynch.setEnabled(false);
}

// LINK_IP closes the socket and LINK_USB turns USB off when it is in use. Any other positive kind
// closes the serial port. The current link kind is cleared only when it is the one closed.
void LinksPanel::CloseLink(int linkKind)
{
    dm.TimerReSynch.setEnabled(false);
    if (linkKind == LINK_IP) {
        dm.WSocket1.close();
    } else if (linkKind == LINK_USB) {
        if (!links.usbEvents.isEmpty() || cbUSB.checked())
            EnableUsb(false);
    } else if (linkKind > 0) {
        dm.ACom1.close();
    }
    if (send.linkKind == linkKind)
        send.linkKind = LINK_NONE;
}

void LinksPanel::StopResynchronisation()
{
    dm.TimerReSynch.setEnabled(false);
}

void LinksPanel::bSynchroClick()
{
    // The button stays disabled for the whole Synchronise call, which may wait for the answer.
    bSynchro.setEnabled(false);
    LogMain(QStringLiteral("synchronisation"));
    Synchronise(ReaderNumber());
    bSynchro.setEnabled(true);
}

void LinksPanel::btn1Click()
{
    eNumLect.setText(QStringLiteral("1"));
    bSynchro.click();
}

void LinksPanel::btn2Click()
{
    eNumLect.setText(QStringLiteral("129"));
    bSynchro.click();
}

int LinksPanel::ReaderNumber() const
{
    // Text that is not a number gives 0.
    return eNumLect.text().trimmed().toInt();
}

void LinksPanel::setCurrentReader(int number)
{
    eNumLect.setText(QString::number(number));
}

// The check runs at about 0, 1.5, 3 and 4.5 s, with a 1500 ms delay between checks. When no link
// is usable after 5 s, the function returns without sending the listage. A failed Delay also ends
// the wait at once.
void LinksPanel::WaitForReaderLink()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        // The selected reader's link: IP and serial links are always there, USB needs the reader.
        const int link = selection().SelectedReaderLink();
        if (link == LINK_IP || link > 0 || (link == LINK_USB && dm.usbPresent)) {
            selection().SendListage(false);
            return;
        }
        LogMain(QStringLiteral("veuillez patienter.."));
        LogDebug(QStringLiteral("delay2000"));
        if (!Delay(1500))
            return;
    }
}

} // namespace links
