#pragma once
// The reader links seen from the window: the link boxes and their LEDs, the reader number
// and address, the protection and log switches of the "Options - Log" tab, and the
// handlers of the send path, the supervision and the three links. It is the reader port of
// the engine: every subsystem sends its commands through it.
//
// The link components and the timers belong to the communications module Tdm01.
#include <QByteArray>
#include <QList>
#include <QMetaObject>

#include <map>
#include <memory>

#include "engine/LinkKind.h"
#include "engine/Later.h"
#include "engine/LinkSwitches.h"
#include "engine/Listage.h"
#include "engine/ReaderPort.h"
#include "engine/Subsystem.h"
#include "engine/UdpSynchronisation.h"
#include "engine/Verdict.h"
#include "links/TcpServer.h"
#include "ui/Controls.h"

class Tdm01;
struct HidDeviceInfo;
struct SerialPortEntry;
struct WriteContext;

namespace links {

// The send and answer state.
struct SendState {
    int linkKind = LINK_NONE;
    // A command is being sent or waits for its answer.
    bool busy = false;
    // The wait of the command is over: its answer came, or a frame that cannot be read, or
    // the time-out.
    bool answerReceived = false;
    bool udpMode = false;
    qint64 chronoStart = 0;
    qint64 chrono = 0;
    qint64 chronoMax = 0;
};

// The server of the readers that connect by themselves.
struct ServerState {
    quint16 port = TcpServer::kDefaultPort;
    // The local address listened on (empty: all).
    QString address;
    // The most recently connected reader (-1: none); every send of the server goes to it.
    int currentClient = -1;
    // The strike of "Gache" as the reader actions give it: P1 and the time byte.
    quint8 strikeP1 = 0;
    quint8 strikeTime = 2;
};

// One connection of the server: its own receive buffer, protection session and frames,
// kept apart from the technician's links (links/ServerClient.h).
struct ServerClient;

struct LinksState {
    // A USB scan is running (two scans never overlap when a wait pumps events).
    bool scanRunning = false;
    // The reader-number field keeps its number instead of following the reader that
    // answered (set by the firmware update while a firmware file is loaded).
    bool holdReaderNumber = false;
    // Consecutive failed synchronisation answers, 0 to 3.
    int syncFailures = 0;
    // The HID controller's events are connected ("USBs" checked).
    QList<QMetaObject::Connection> usbEvents;
    // The links are lent to another tool's job (LendLinks): what it is, and what to reopen.
    bool lent = false;
    QString lentTo;
    int lentCom = 0;
    QString lentUsbPath; // the USB device that was open
    // The reader's session is set up again before the next command (a job of another tool
    // spoke to the reader meanwhile with a session of its own).
    bool resyncBeforeNext = false;
};

class LinksPanel : public engine::Subsystem, public engine::ReaderPort, public engine::LinkSwitches {
    Q_OBJECT
public:
    // `udp`: the synchronisation of a reader reached over UDP (the network setup's);
    // `listage`: where a Listage is asked for when a link box is checked or a serial adapter
    // arrives; `selection`: the reader discovery's list and selection; `actions`: the answer
    // a passage on a server connection gets. The links are created before those two.
    LinksPanel(engine::Services &services, Tdm01 &dm, engine::UdpSynchronisation &udp,
               engine::ListageRequests &listage, const engine::Later<engine::ReaderSelection> &selection,
               const engine::Later<engine::ReaderActions> &actions, QObject *parent = nullptr);

    Tdm01 &dm;

    // --- Link boxes and the USB devices found.
    ui::CheckBox cbUSB{this, "cbUSB", "USBs"};
    ui::CheckBox cbCom{this, "cbCom", "COMs"};
    ui::CheckBox cbIP{this, "cbIP", "IP"};
    ui::ListBox usbDevices{this, "UsbListBox1"};
    ui::Button bRefreshUSB{this, "bRefreshUSB", "RefreshUSB"};
    // "IP Server" tab: timestamped copies of the debug lines while the server has clients.
    ui::TabSheet tsIpServer{this, "tsIpServer", "IP Server"};
    ui::Memo mLogTCP{this, "mLogTCP"};
    ui::CheckBox cbTCPSrv{this, "cbTCPSrv", "Serveur TCP on"};
    // The local address the server listens on (empty: every address of the workstation).
    ui::Edit eTCPSrvAddress{this, "eTCPSrvAddress"};
    ui::Button btnTCPBip{this, "btnTCPBip", "Bips"};
    ui::Button btnTCPGache{this, "btnTCPGache", "Gache"};
    ui::Button btnTCPInfoCarte{this, "btnTCPInfoCarte", "Carte ?"};

    // --- Options - Log tab: protection, log switches, write pauses, time-outs.
    ui::CheckBox cbSynchro{this, "cbSynchro", "Resynchro auto", true};
    ui::CheckBox cbLogDbg{this, "cbLogDbg", "log in/out", true};
    ui::CheckBox cbLogDev{this, "cbLogDev", "LogDev1"};
    ui::CheckBox cbLogDev2{this, "cbLogDev2", "LogDev2"};
    ui::CheckBox cbLogChrono{this, "cbLogChrono", "chronos Ins"};
    ui::CheckBox cbAutoAdj{this, "cbAutoAdj", "AutoAdjust"};
    ui::CheckBox cbPing{this, "cbPing", "Pings"};
    ui::SpinEdit eWait1{this, "eWait1", 0, 0, 10000};
    ui::SpinEdit eWait2{this, "eWait2", 0, 0, 10000};
    ui::SpinEdit eWait3{this, "eWait3", 0, 0, 10000};
    ui::SpinEdit listageTimeout{this, "jvComTimeOut", 1250, 100, 10000};
    ui::SpinEdit udpTimeout{this, "jvUDPTimeOut", 1, 1, 10};
    ui::Label lChrono{this, "lChrono", "0 ms"};

    // --- LEDs of the IP and serial links (a click opens their connection dialog), reader
    // number and address.
    ui::Led ipLed{this, "JvLED4"};
    ui::Label lLectIP{this, "lLectIP", "Lect. IP"};
    ui::Led comLed{this, "JvLED5"};
    ui::Label lLectCOM{this, "lLectCOM", "Lect. COM"};
    // The number of the reader commands go to; follows the reader that answered.
    ui::Edit eNumLect{this, "eNumLect", "1"};
    ui::Edit eAddrIpLect{this, "eAddrIpLect", "192.168.111.111"};
    // --- Synchronisation: of the current reader, of reader 1, of the antenna 129.
    ui::Button bSynchro{this, "bSynchro", "Synchro"};
    ui::Button connectReader{this, "btn1", "Lecteur"};
    ui::Button connectAntenna{this, "btn2", "Antenne"};

    SendState send;
    LinksState links;
    ServerState server;

    // --- The reader port
    engine::Answer Send(const engine::Command &command) override;
    bool SendNoWait(const engine::Command &command) override;
    bool busy() const override { return send.busy; }
    const engine::Answer &lastAnswer() const override { return lastAnswer_; }
    void clearAnswer() override { lastAnswer_ = {}; }
    engine::SendDelays sendDelays() const override
    {
        return {eWait1.value(), eWait2.value(), eWait3.value()};
    }
    engine::Answer Synchronise(int number) override;
    void StartResynchronisation() override;
    bool protectionOn() const override { return cbSynchro.checked(); }
    void setAnswerTimeout(int ms) override;
    void useListageTimeout() override { setAnswerTimeout(listageTimeout.value()); }
    int udpWaitMs() const override { return udpTimeout.value() * 1000; }
    engine::LinkChoice linksChecked() const override
    {
        return {cbUSB.checked(), cbCom.checked(), cbIP.checked()};
    }
    void showReaderAddress(const QString &address) override { eAddrIpLect.setText(address); }
    QString readerAddress() const override { return eAddrIpLect.text(); }
    void StopPingSupervision() override;
    void BeginCarriedCommand(const engine::Command &command) override;
    QByteArray ProtectedFrame(const engine::Command &command) override;
    void CarriedBytes(const QByteArray &bytes) override;
    bool carriedAnswered() const override { return send.answerReceived; }
    engine::Answer EndCarriedCommand(qint64 elapsedMs) override;
    qint64 chronoMax() const override { return send.chronoMax; }
    void setChronoMax(qint64 ms) override { send.chronoMax = ms; }
    int currentReader() const override { return ReaderNumber(); }
    void setCurrentReader(int number) override;
    void setHoldReaderNumber(bool hold) override { links.holdReaderNumber = hold; }
    int linkKind() const override { return send.linkKind; }
    void setLinkKind(int kind) override { send.linkKind = kind; }
    bool udpMode() const override { return send.udpMode; }
    QStringList EnumerateSerialPorts() override;
    bool OpenSerialPort(int comNumber) override;
    void CloseSerialPort() override;
    bool SerialOpenOn(int comNumber) const override;
    bool ConnectSocket(const QString &address) override;
    void CloseIpSocket() override;
    bool IpSocketConnected() const override;
    bool IpSocketConnectedTo(const QString &address) const override;
    QString IpSocketAddress() const override;
    bool UsbReaderAttached() const override;
    void ForgetUsbReader() override;
    QString AccessRefusal(int linkKind) const override;

    // Milliseconds of a monotonic high-resolution clock.
    static qint64 Chrono();
    void RecordChrono(quint8 ins, qint64 milliseconds);
    // The reader number in eNumLect.
    int ReaderNumber() const;
    // The system tick count in milliseconds, as the USB debug lines show it.
    static QString Tick();

    // The start-up state: no link, nothing waiting, the link boxes usable or not.
    void ResetForStart();
    void EnableLinkBoxes(bool enabled);

    // --- The links switched on and off (the link boxes' handlers wrap these)
    // The USB link on or off ("USBs"): on, its devices are scanned and a reader found is
    // opened; off, the reader is freed.
    void EnableUsb(bool on);
    // The serial ports ("COMs"): on, the port list is rebuilt and a Listage asked for; off,
    // the port is closed.
    void EnableSerial(bool on);
    // The IP link ("IP"): on, a Listage is asked for; off, the socket is closed.
    void EnableIp(bool on);
    // Frame protection and automatic resynchronisation ("Resynchro auto").
    void setProtection(bool on);
    bool StartUsb(int waitMs) override;
    void CloseLink(int linkKind) override;
    void StopResynchronisation() override;
    // --- The links lent to a job of another tool on the same readers (LinkLoan.cpp)
    // Frees every handle the window holds (the USB device, the serial port, the socket) and
    // stops what would reopen them, so that `job` opens its own and no answer of its reaches
    // this tool's dispatcher; meanwhile a command here is refused. False with nothing freed
    // when a command is in progress or the links are already lent.
    bool LendLinks(const QString &job);
    // Reopens what LendLinks freed; the reader's session is set up again before the next
    // command. The selection and the reader number are those of before.
    void TakeBackLinks();

    // --- Supervision (Supervision.cpp)
    void WaitForReaderLink() override;
    void TimerTimeOutTimer();
    void TimerReSynchTimer();
    void cbSynchroClick();
    void bSynchroClick();
    void btn1Click();
    void btn2Click();

    // --- IP link (IpLinkHandlers.cpp)
    bool Ping(const QString &address) override;
    void TimerPingTimer();
    void WSocket1SessionConnected(const QString &address);
    void WSocket1SessionClosed(const QString &address);
    void JvLED4Click();
    void cbIPClick();

    // --- Serial link (SerialHandlers.cpp)
    void cbComClick();
    void JvLED5Click();
    void ACom1PortChanged(bool open);
    void SerialPortArrived(const SerialPortEntry &port);
    void SerialPortRemoved(const SerialPortEntry &port);

    // --- Server mode (ServerMode.cpp)
    // The operations of the server: start on `port` (the verdict says why it could not),
    // stop, and one of the three commands to the reader that connected last, judged on
    // that reader's answer to it.
    enum class ServerCommand { Beep, Strike, CardQuery };
    struct ServerStart : engine::Verdict {
        quint16 port = 0; // the port listened on
    };
    struct ServerReply : engine::Verdict {
        bool sent = false; // a reader was connected and the command went to it
        engine::Answer answer;
    };
    ServerStart StartServer(quint16 port);
    void StopServer();
    ServerReply SendToCurrentClient(ServerCommand command);
    // "Serveur TCP on": starts or stops the server; false when it could not start.
    bool cbTCPSrvClick();
    // The three buttons: a command to the current client; whether it answered OK.
    bool btnTCPBipClick();
    bool btnTCPGacheClick();
    bool btnTCPInfoCarteClick();
    // The server-side send: `command` to a connection, its answer awaited ("timeout com").
    engine::Answer SendToClient(int connection, const engine::Command &command);
    bool ServerHasClients() const;
    void IdTCPServer1Connect(int connection, const QString &peer);
    void IdTCPServer1Disconnect(int connection, const QString &peer);
    void IdTCPServer1Execute(int connection, const QByteArray &bytes);
    void IdTCPServer1Status(const QString &text);
    // What a connection has received and not yet made into a frame, and its protection
    // session value (RX); empty and 0 when it is gone.
    QByteArray serverBuffer(int connection) const;
    quint16 serverSession(int connection) const;
    // The address in the address box changed: a socket to another address is closed.
    void eAddrIpLectChange();

    // --- USB link (UsbHandlers.cpp)
    void ActivateUsb(bool on);
    void cbUSBClick();
    void bRefreshUSBClick();
    void HidDeviceChange();
    void HidDeviceArrival(const HidDeviceInfo &info);
    void HidDeviceRemoval(const HidDeviceInfo &info);
    void HidDeviceUnplug(const QString &reason);
    void TimerHidChangeTimer();

    // The frame of one command, logged as the log switches ask; frame is empty when the
    // command is too long to be protected. A protected command moves `session` on.
    struct OutgoingFrame {
        QByteArray frame; // as it goes out; empty when it cannot be sent
        // The frame before protection as the logs show it (a secret's data as '*'); filled
        // when the debug log shows frames or the frame cannot be sent.
        QByteArray shownPlain;
        // The frame as it goes out, as the logs show it: a secret's data as '*' in its plain
        // form, and in its protected form too (the keystream repeats every 8 bytes and the
        // rest of the frame may be known: the enciphered bytes would give the secret back).
        QByteArray shownFrame;
    };
    OutgoingFrame BuildOutgoingFrame(const engine::Command &command, quint16 &session);
    // Whether the command goes protected ("Resynchro auto", data or the synchronisation).
    bool Protects(const engine::Command &command) const;
    // Why the command's data cannot go in one frame ("" when they can): more than a
    // protected frame carries, or more than P3 can count. Logged in both logs.
    QString RefuseTooLong(const engine::Command &command);
    WriteContext LinkWriteContext(bool withPauses);

signals:
    // A frame of a server connection was taken whole, checked and unprotected with that
    // connection's own session.
    void serverFrameQueued(int connection, const QByteArray &frame);
    // The server's command in flight got its answer (or its connection is gone).
    void serverWaitEnded();

private:
    void CreateLinksForm();
    void CreateServerForm();
    // --- The server's connections (ServerClients.cpp)
    ServerClient *ClientOf(int connection) const;
    ServerClient &OpenClient(int connection, const QString &peer);
    void CloseClient(int connection);
    void ClientFrame(int connection, const QByteArray &frame);
    void ClientFrameDropped(int connection, quint8 status);
    void ClientCardEvent(int connection, const QByteArray &frame);
    void ClientAlert(ServerClient &client, const QString &header, const QString &text, bool removal);
    // Writes `command` to a connection with that connection's session; no wait.
    bool WriteToClient(int connection, const engine::Command &command);
    void EndServerWait(const engine::Answer &answer);
    // Ends the wait of the command with `answer`.
    void EndWait(const engine::Answer &answer);
    // Waits until the wait of the command is over; false when the application quits.
    bool WaitForAnswer();
    void FrameQueued(const QByteArray &frame);
    void FrameDropped(quint8 status);
    // The synchronisation answer (INS E0).
    engine::Step SynchronisationAnswer(const AnswerFrame &frame, bool ok);

    engine::ReaderSelection &selection() const { return *selection_; }

    engine::UdpSynchronisation &udp_;
    engine::ListageRequests &listage_;
    const engine::Later<engine::ReaderSelection> &selection_;
    const engine::Later<engine::ReaderActions> &actions_;
    // The server connection a command waits on (-1: none): only its bytes may answer it.
    int serverWaitOn_ = -1;
    // The server's command in flight and its answer, apart from the send path's.
    engine::Command serverPending_;
    engine::Answer serverAnswer_;
    bool serverWaiting_ = false;
    bool serverAnswered_ = false;
    std::map<int, std::shared_ptr<ServerClient>> serverClients_;
    engine::Answer lastAnswer_;
    // The command waiting for its answer, while send.busy.
    engine::Command pending_;
    bool waiting_ = false;
    // The send path sets the session up again before a command of a job: that
    // synchronisation is part of the command and starts nothing else (no readout).
    bool synchronisingForCommand_ = false;
};

} // namespace links
