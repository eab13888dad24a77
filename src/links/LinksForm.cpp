// The links' controls as designed (hints, ranges, defaults) and the connections of their
// events, the link components' events and the timers to the handlers.
#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "ui/Dialogs.h"

namespace links {

namespace {

// Sets a control's hint and turns hint display on.
void hint(ui::Control &control, const QString &text)
{
    control.setHint(text);
    control.setShowHint(true);
}

} // namespace

// Both forms are built in the constructor, so every connection exists before any event can arrive.
LinksPanel::LinksPanel(engine::Services &services, Tdm01 &dm, engine::UdpSynchronisation &udp,
                       engine::ListageRequests &listage, const engine::Later<engine::ReaderSelection> &selection,
                       const engine::Later<engine::ReaderActions> &actions, QObject *parent)
    : engine::Subsystem(services, *this, QStringLiteral("links"), parent),
      dm(dm),
      udp_(udp),
      listage_(listage),
      selection_(selection),
      actions_(actions)
{
    CreateLinksForm();
    CreateServerForm();
}

void LinksPanel::CreateLinksForm()
{
    hint(cbLogDev, QStringLiteral("trames détaillées + compteur"));
    hint(cbLogDev2, QStringLiteral("trames partielles"));
    hint(eWait1, QStringLiteral("Délai apres le FD pour les envois en COM"));
    hint(eWait2, QStringLiteral("Délai entre les hid.write (usb)"));
    hint(eWait3, QStringLiteral("Délai entre les envois de trames (usb)"));
    hint(listageTimeout, QStringLiteral("timeout com° (ms)"));
    hint(udpTimeout, QStringLiteral("timeout udp (s)"));
    udpTimeout.setIncrement(2);
    hint(eAddrIpLect, QStringLiteral("Adresse du lecteur (connexion)"));
    hint(connectReader, QStringLiteral("Connexion au lecteur 1"));
    hint(connectAntenna, QStringLiteral("Connexion à l'antenne 129"));
    ipLed.setShowHint(true);
    comLed.setShowHint(true);
    mLogTCP.setReadOnly(true);

    // The link boxes are unusable until the deferred initialisation has run.
    EnableLinkBoxes(false);

    ReceivePath &path = dm.receivePath;
    // The lambda reads the boxes each time it is called, so ticking one applies to the next frame
    // without reconnecting anything.
    path.setSwitchSource([this] {
        return ReceiveSwitches{cbLogDev2.checked(), cbLogDev.checked(), cbLogDbg.checked(),
                               cbSynchro.checked()};
    });
    // The router takes its answer frames from this receive path's queue.
    router().setQueue(&path);
    connect(&path, &ReceivePath::debugLine, this, [this](const QString &line) { LogDebug(line); });
    connect(&path, &ReceivePath::frameQueued, this, &LinksPanel::FrameQueued);
    connect(&path, &ReceivePath::frameDropped, this, &LinksPanel::FrameDropped);
    // A lost session on the receive path starts the resynchronisation.
    connect(&path, &ReceivePath::sessionLost, this, &LinksPanel::StartResynchronisation);
    connect(&path, &ReceivePath::readerNumberSeen, this, [this](quint8 number) {
        // The tool follows the reader that answered, except while a firmware update is
        // prepared for a given reader.
        if (ReaderNumber() != number && !links.holdReaderNumber)
            eNumLect.setText(QString::number(number));
    });
    // Answers whose code is 0xE0 go to SynchronisationAnswer.
    router().handle({0xE0}, [this](const AnswerFrame &f, bool ok) { return SynchronisationAnswer(f, ok); });

    connect(&dm, &Tdm01::debugLine, this, [this](const QString &line) { LogDebug(line); });
    connect(&dm, &Tdm01::mainLine, this, [this](const QString &line) { LogMain(line); });
    connect(&dm.WSocket1, &TcpLink::connectedTo, this, &LinksPanel::WSocket1SessionConnected);
    connect(&dm.WSocket1, &TcpLink::closedFrom, this, &LinksPanel::WSocket1SessionClosed);
    connect(&dm.ACom1, &Link::openChanged, this, &LinksPanel::ACom1PortChanged);
    connect(&dm.portWatcher, &SerialPortWatcher::portArrived, this, &LinksPanel::SerialPortArrived);
    connect(&dm.portWatcher, &SerialPortWatcher::portRemoved, this, &LinksPanel::SerialPortRemoved);

    connect(&dm.TimerTimeOut, &ui::Timer::timer, this, &LinksPanel::TimerTimeOutTimer);
    connect(&dm.TimerReSynch, &ui::Timer::timer, this, &LinksPanel::TimerReSynchTimer);
    connect(&dm.TimerPing, &ui::Timer::timer, this, &LinksPanel::TimerPingTimer);
    connect(&dm.TimerHidChange, &ui::Timer::timer, this, &LinksPanel::TimerHidChangeTimer);

    // Each LED and its label share one handler, so a click on either does the same thing.
    const std::pair<ui::Control *, void (LinksPanel::*)()> clicks[] = {
        {&cbUSB, &LinksPanel::cbUSBClick},         {&cbCom, &LinksPanel::cbComClick},
        {&cbIP, &LinksPanel::cbIPClick},           {&bRefreshUSB, &LinksPanel::bRefreshUSBClick},
        {&ipLed, &LinksPanel::JvLED4Click},        {&lLectIP, &LinksPanel::JvLED4Click},
        {&comLed, &LinksPanel::JvLED5Click},       {&lLectCOM, &LinksPanel::JvLED5Click},
        {&cbSynchro, &LinksPanel::cbSynchroClick}, {&bSynchro, &LinksPanel::bSynchroClick},
        {&connectReader, &LinksPanel::btn1Click},  {&connectAntenna, &LinksPanel::btn2Click},
    };
    for (const auto &[control, handler] : clicks)
        connect(control, &ui::Control::clicked, this, handler);

    // Entering advanced mode ticks the debug log box.
    connect(&events(), &engine::Events::advancedModeEntered, this, [this] { cbLogDbg.setChecked(true); });
    // "Lecteur" and "Antenne" wait for the Listage; they stay usable when it found readers.
    connect(&events(), &engine::Events::listageStarted, this, [this] {
        connectReader.setEnabled(false);
        connectAntenna.setEnabled(false);
    });
    connect(&events(), &engine::Events::updateControlsLocked, this, [this](bool locked) {
        connectReader.setEnabled(!locked);
        connectAntenna.setEnabled(!locked);
    });
    connect(&events(), &engine::Events::readerButtonsReleased, this, [this] {
        connectReader.setEnabled(true);
        connectAntenna.setEnabled(true);
    });
    // The buttons stay usable after a Listage only when it found at least one reader.
    connect(&events(), &engine::Events::listageEnded, this, [this](int found) {
        connectReader.setEnabled(found > 0);
        connectAntenna.setEnabled(found > 0);
    });
    // The boolean of commandsAvailable drives bSynchro's enabled state directly.
    connect(&events(), &engine::Events::commandsAvailable, &bSynchro, &ui::Control::setEnabled);
    // The card read/write test runs with plain socket options.
    connect(&events(), &engine::Events::readWriteTestRunning, this, [this](bool running) {
        // The options are off while the test runs and are turned back on when it ends.
        dm.WSocket1.setNoDelay(!running);
        dm.WSocket1.setKeepAlive(!running);
        dm.WSocket1.setUrgent(!running);
    });
    connect(&eAddrIpLect, &ui::Edit::textChanged, this, &LinksPanel::eAddrIpLectChange);
}

void LinksPanel::eAddrIpLectChange()
{
    // The socket follows the address box: a reader at another address is another link.
    const QString address = eAddrIpLect.text().trimmed();
    // An empty box or an unchanged address leaves the socket as it is.
    if (!address.isEmpty() && dm.WSocket1.isOpen() && dm.WSocket1.address() != address)
        dm.WSocket1.close();
}

void LinksPanel::EnableLinkBoxes(bool enabled)
{
    // Each box is also unchecked, so both enabling and disabling leave all three unchecked.
    for (ui::CheckBox *box : {&cbUSB, &cbCom, &cbIP}) {
        box->setChecked(false);
        box->setEnabled(enabled);
    }
}

void LinksPanel::ResetForStart()
{
    // The send state, the last answer and status, the receive buffer, the frame queue and the
    // serial port list all start over.
    send = SendState();
    lastAnswer_ = {};
    dm.receivePath.setLastStatus(0);
    dm.receivePath.clearBuffer();
    dm.receivePath.clearQueue();
    dm.serialPortList.clear();
}

} // namespace links
