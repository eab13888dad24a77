// The links' controls as designed (hints, ranges, defaults) and the connections of their
// events, the link components' events and the timers to the handlers.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace {

void hint(ui::Control &control, const QString &text)
{
    control.setHint(text);
    control.setShowHint(true);
}

} // namespace

void TfPrincipale::CreateLinksForm()
{
    hint(cbLogDev, QStringLiteral("trames détaillées + compteur"));
    hint(cbLogDev2, QStringLiteral("trames partielles"));
    hint(eWait1, QStringLiteral("Délai apres le FD pour les envois en COM"));
    hint(eWait2, QStringLiteral("Délai entre les hid.write (usb)"));
    hint(eWait3, QStringLiteral("Délai entre les envois de trames (usb)"));
    hint(jvComTimeOut, QStringLiteral("timeout com° (ms)"));
    hint(jvUDPTimeOut, QStringLiteral("timeout udp (s)"));
    jvUDPTimeOut.setIncrement(2);
    hint(eAddrIpLect, QStringLiteral("Adresse du lecteur (connexion)"));
    hint(btn1, QStringLiteral("Connexion au lecteur 1"));
    hint(btn2, QStringLiteral("Connexion à l'antenne 129"));
    eData.setVisible(false);
    JvLED4.setShowHint(true);
    JvLED5.setShowHint(true);

    // The receive path works on the window's buffer, queue and session values.
    ReceivePath &path = dm.receivePath;
    path.attach({&recv.buffer, &recv.queue, &send.rx, &send.tx, &send.lastStatus});
    path.setSwitchSource([this] {
        return ReceiveSwitches{cbLogDev2.checked(), cbLogDev.checked(), cbLogDbg.checked(),
                               cbSynchro.checked()};
    });
    connect(&path, &ReceivePath::debugLine, this, [this](const QString &line) { LogDebug(line); });
    connect(&path, &ReceivePath::answerReceived, this, [this] {
        dm.TimerTimeOut.setEnabled(false);
        SetAnswerReceived();
    });
    connect(&path, &ReceivePath::sessionLost, this, &TfPrincipale::StartResynchronisation);
    connect(&path, &ReceivePath::readerNumberSeen, this, [this](quint8 number) {
        // The tool follows the reader that answered, except while a firmware update is
        // prepared for a given reader.
        if (ReaderNumber() != number && !links.holdReaderNumber)
            eNumLect.setText(QString::number(number));
    });
    connect(&path, &ReceivePath::frameQueued, this, [this] {
        // A waiting command dispatches the queue itself when its answer is in.
        if (!send.busy)
            ScheduleIdle();
    });

    connect(&dm, &Tdm01::debugLine, this, [this](const QString &line) { LogDebug(line); });
    connect(&dm, &Tdm01::mainLine, this, &TfPrincipale::LogMain);
    connect(&dm.WSocket1, &TcpLink::connectedTo, this, &TfPrincipale::WSocket1SessionConnected);
    connect(&dm.WSocket1, &TcpLink::closedFrom, this, &TfPrincipale::WSocket1SessionClosed);
    connect(&dm.ACom1, &Link::openChanged, this, &TfPrincipale::ACom1PortChanged);
    connect(&dm.portWatcher, &SerialPortWatcher::portArrived, this, &TfPrincipale::SerialPortArrived);
    connect(&dm.portWatcher, &SerialPortWatcher::portRemoved, this, &TfPrincipale::SerialPortRemoved);

    connect(&dm.TimerTimeOut, &ui::Timer::timer, this, &TfPrincipale::TimerTimeOutTimer);
    connect(&dm.TimerReSynch, &ui::Timer::timer, this, &TfPrincipale::TimerReSynchTimer);
    connect(&dm.TimerPing, &ui::Timer::timer, this, &TfPrincipale::TimerPingTimer);
    connect(&dm.TimerHidChange, &ui::Timer::timer, this, &TfPrincipale::TimerHidChangeTimer);

    connect(&cbUSB, &ui::Control::clicked, this, &TfPrincipale::cbUSBClick);
    connect(&cbCom, &ui::Control::clicked, this, &TfPrincipale::cbComClick);
    connect(&cbIP, &ui::Control::clicked, this, &TfPrincipale::cbIPClick);
    connect(&bRefreshUSB, &ui::Control::clicked, this, &TfPrincipale::bRefreshUSBClick);
    connect(&JvLED4, &ui::Control::clicked, this, &TfPrincipale::JvLED4Click);
    connect(&lLectIP, &ui::Control::clicked, this, &TfPrincipale::JvLED4Click);
    connect(&JvLED5, &ui::Control::clicked, this, &TfPrincipale::JvLED5Click);
    connect(&lLectCOM, &ui::Control::clicked, this, &TfPrincipale::JvLED5Click);
    connect(&cbSynchro, &ui::Control::clicked, this, &TfPrincipale::cbSynchroClick);
    connect(&bSynchro, &ui::Control::clicked, this, &TfPrincipale::bSynchroClick);
    connect(&btn1, &ui::Control::clicked, this, &TfPrincipale::btn1Click);
    connect(&btn2, &ui::Control::clicked, this, &TfPrincipale::btn2Click);
}
