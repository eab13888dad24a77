#pragma once
// Reader network setup: the "UDP client" tab (commands to a reader chosen by the MAC address
// of its module, sent in UDP datagrams; the IP configuration frame, its five-step procedure
// and the IP wizard; connection information; ping), and the "ancien - v4" tab (the Telnet
// setup of the older modules, "Config Xport" and the "Xport 57600" shortcut).
//
// It is the engine's exchange by MAC address: the other subsystems send through it.
#include <QByteArray>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/MainPages.h"
#include "engine/ModuleNetwork.h"
#include "engine/ReaderRestart.h"
#include "engine/Subsystem.h"
#include "netsetup/Operations.h"
#include "netsetup/TelnetScript.h"
#include "ui/Controls.h"

namespace netsetup {

class TfrmWizard;
class TelnetClient;

struct State {
    // The Telnet setup: the new address as understood, the host bits and the dialogue table
    // (its answers change with the settings and stay as last used).
    XportSettings xport;
    TelnetScript script;
    // Text of the module that matched no prompt yet (a prompt may come in two pieces).
    QString telnetCarry;
    // The Telnet port of the modules (tests use their own).
    quint16 telnetPort = 9999;
    // The pause before the first ping of a reader given a fixed address, and before the
    // second one (the reader restarts meanwhile).
    int pingAfterRebootMs = 6000;
    int pingAgainMs = 2000;
    // How long the reboot wait tries to reach the module again, and its pause between tries.
    int rebootWindowMs = 15000;
    int rebootRetryMs = 500;
    // The last reboot wait reached the module again (before its time was up).
    bool rebootReached = false;
    // How long the Telnet setup waits for the module's next prompt before it gives up.
    int promptWaitMs = 10000;
    // The Telnet setup running (or last run): what it was asked, where it stands, its result.
    XportRequest xportRequest;
    XportResult xportResult;
    bool xportRunning = false;
    // The module's text that matched no prompt since the last answer.
    QString xportUnmatched;
    // The module the last exchange by MAC address went to (a synchronisation in UDP mode
    // goes there too).
    UdpTarget lastUdpTarget;
};

class NetSetupPanel : public engine::Subsystem, public engine::MacExchange {
    Q_OBJECT
public:
    // `pages`: the main window's pages ("6. Scan" shows the first); `restart`: the reader's
    // restart after an IP configuration sent over the ordinary link; `modules`: the IP
    // readers' modules found by the discovery.
    NetSetupPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                  engine::ModuleDirectory &modules, engine::MainPages &pages, engine::ReaderRestart &restart,
                  QObject *parent = nullptr);
    ~NetSetupPanel() override;

    // --- "UDP client" tab.
    ui::TabSheet tsUdpClient{this, "tsUdpClient", "UDP client"};
    // Frame input help: the frame to send (colon-hex INS P1 P2 P3 data), rebuilt from its
    // fields on every change; FillCommandFields fills them.
    ui::Edit frameText{this, "Edit5", ":37:00:02:00"};
    ui::Edit eIns{this, "eIns", "A9"};
    ui::Edit eP1{this, "eP1", "03"};
    ui::Edit eP2{this, "eP2", "00"};
    ui::Edit eP3{this, "eP3", "20"};
    ui::Edit eData2{this, "eData2", "-"};
    ui::Label lCnt{this, "lCnt", "cnt"};
    ui::Button bSendUDP{this, "bSendUDP", "send UDP"};
    ui::Button bSendC{this, "bSendC", "send"};
    ui::Button bInfoCnx{this, "bInfoCnx", "Info Connexion"};
    // The IP configuration frame: address, mask and gateway with their colon-hex forms.
    ui::Edit eIPfixe{this, "eIPfixe", "192.168.0.9"};
    ui::Edit ipHex{this, "Edit6", ":C0:A8:00:09"};
    ui::Edit eMask{this, "eMask", "255.255.255.0"};
    ui::Edit maskHex{this, "Edit8", ":FF:FF:FF:00"};
    ui::Edit eGateway{this, "eGateway", "0.0.0.0"};
    ui::Edit gatewayHex{this, "Edit10", ":00:00:00:00"};
    ui::CheckBox cbIpFix{this, "cbIpFix", "IP Fixe", true};
    ui::Button btnPing{this, "btnPing", "PING"};
    // "Configuration IP via UDP": the five steps.
    ui::Label lStep1{this, "lStep1", "1. Choisissez la MAC"};
    ui::Button bStep2{this, "bStep2", "2. Init Com°"};
    ui::Button bWizard{this, "bWizard", "3. Assistant IP"};
    ui::Button bStep4{this, "bStep4", "4. Envoi Config"};
    ui::Label lStep5{this, "lStep5", "5. Attendez 10s\nou les 2 bips"};
    ui::Button btn13{this, "btn13", "6. Scan"};
    // "IP Config (V5)" of a reader on the ordinary link.
    ui::Button btn4{this, "btn4", "IP Config"};
    // "Options - Log" tab: datagrams that answer no command of ours are logged.
    ui::CheckBox cbLogUdpAll{this, "cbLogUdpAll", "log retour UDP inconnus"};

    // --- "ancien - v4" tab: the Telnet setup of the module of an older IP reader.
    ui::TabSheet tsAncienV4{this, "tsAncienV4", "ancien - v4"};
    ui::Label gbLectIP{this, "gbLectIP", "V4 : Lecteur IP - configuration"};
    ui::Edit eAddrIPNew{this, "eAddrIPNew", "0.0.0.0"};
    std::array<ui::Label *, 4> lIP{};
    ui::ComboBox cClass{this, "cClass"};
    ui::RadioGroup rgIP{this, "rgIP", "IP"};
    ui::CheckBox cbNetWrk{this, "cbNetWrk", "Cfg Réseau"};
    ui::CheckBox cbSerial{this, "cbSerial", "Cfg Série"};
    ui::ComboBox cbBaudRate{this, "cbBaudRate"};
    ui::Edit eTelNet{this, "eTelNet"};
    ui::Button bSendTelNet{this, "bSendTelNet", ">"};
    // Beside the reader address field.
    ui::Button bWTelnet{this, "bWTelnet", "Config Xport"};
    // The older IP readers: programs the module's serial speed (F8).
    ui::Button bProgXport{this, "bProgXport", "Xport 57600"};
    // The module's reboot after its setup (one-shot).
    ui::Timer TimerXport{this, "TimerXport", 4000, false};

    State state;
    // Shows the wizard modally; true on "Finish". Unset: the wizard is cancelled.
    std::function<bool(TfrmWizard &)> ShowWizard;

    // Items of the reader actions menu ("IP Config (V5)") and of the manual command menu
    // (Synchro, Carte?, Read 8o@0, Reboot).
    void AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands);

    // --- Frame input help (FrameInputHelp.cpp)
    // Shows a colon-hex command in the frame fields (eIns, eP1..eP3, eData2).
    void FillCommandFields(const QString &colonHex);
    // Change of eIns, eP1, eP2, eP3 or eData2.
    void eInsChange(ui::Edit &changed);

    // --- The exchange by MAC address (MacExchange.cpp)
    // Sends `command` in a datagram to the module of `mac` (six bytes) and waits for its
    // answer. Only a reply from that module is taken. `broadcast`: the address the datagram
    // goes to (empty: this computer's, see ModuleDirectory::ModuleBroadcastAddress);
    // `modulePort`: the modules' UDP port (0: ModuleDirectory::modulePort).
    engine::Answer ExchangeByMac(const QByteArray &mac, const engine::Command &command,
                                 const QString &broadcast = {}, quint16 modulePort = 0);
    // The frame builder: `command` to the module of eMac (refused when eMac is unusable).
    engine::Answer SendByMac(const engine::Command &command) override;

    // --- The jobs by MAC address (UdpOperations.cpp): each judged on the reader's answers
    // to its own commands.
    // One command; refused when it is not answered or answered with an error status.
    UdpReply SendUdp(const UdpTarget &target, const engine::Command &command);
    // "2. Init Com°": a listage to reader 0, whose answer starts the synchronisation.
    UdpReply InitCom(const UdpTarget &target);
    // The IP configuration frame with `data` (mode, MAC, address, mask, gateway), then the
    // restart of the reader, then (fixed address) the ping of `address`.
    IpConfigResult SendIpConfig(const UdpTarget &target, int reader, const QByteArray &data, bool fixed,
                                const QString &address);
    // "Init Com°", then the configuration built from `settings`, the restart and the ping.
    IpConfigResult ConfigureIp(const UdpTarget &target, int reader, const IpSettings &settings);
    // "Init Com°", then the connection information (AC 01) and its decoding.
    ConnectionInfoResult ReadConnectionInfo(const UdpTarget &target, int reader);
    // The synchronisation over UDP, to the module of the last exchange.
    engine::Answer SynchroniseOverUdp(int reader);
    // The reader address of an instruction sent by MAC address: 0 for the listings (54, 55),
    // otherwise the reader number (1 when below 1).
    static int UdpReaderAddress(quint8 ins, int reader);

    // --- The Telnet setup as one job (XportSetup.cpp)
    // Starts the setup; the result comes with xportFinished() (state.xportResult). Fails at
    // once when the module cannot be reached.
    engine::Verdict StartModuleSetup(const XportRequest &request);
    // Runs the setup to its end (the dialogue, the module's restart, the wait for it).
    XportResult SetupModule(const XportRequest &request);

    // --- "UDP client" tab (UdpClient.cpp, UdpSend.cpp)
    // The MAC address of eMac may be used for the frame of Edit5 (the technician was asked
    // when the configuration data hold another one).
    bool MacCheck();
    engine::Answer bSendUDPClick();
    bool bSendCClick();
    // The connection information; the answer whose data it shows.
    engine::Answer bInfoCnxClick();
    bool btnPingClick();
    void eMacChange(const QString &text);
    void eIPfixeChange();
    void eMaskChange();
    void eGatewayChange();
    void cbIpFixClick();
    void TabSheet8Show();
    // The data of the IP configuration frame from the fields, into eData2.
    void RebuildIpConfigData();
    // Presets of the manual command menu.
    void Synchro2Click();
    void Reboot2Click();

    // --- "Configuration IP via UDP" and "IP Config (V5)" (IpProcedure.cpp)
    void bStep2Click();
    // The wizard; true on "Finish".
    bool bWizardClick();
    // Sends the IP configuration (the answer; nothing sent: not received).
    engine::Answer bStep4Click();
    void btn13Click();
    bool IPFixe1Click();

    // --- "ancien - v4" (XportSetup.cpp, XportFields.cpp)
    // Starts the Telnet setup; false when it did not start (refused, nothing to do, no
    // connection).
    bool bWTelnetClick();
    void IdTelnetDataAvailable(const QByteArray &bytes);
    void IdTelnet1Status(int status, const QString &text);
    void IdTelnet1TelnetCommand(int code);
    void TimerXportTimer();
    void RebootXportWaiting();
    void bSendTelNetClick();
    void bProgXportClick();
    void eAddrIPNewChange();
    void rgIPClick();
    void cClassChange();
    void cbSerialClick();
    TelnetClient &telnet() { return *telnet_; }

signals:
    // The Telnet setup ended (its result in state.xportResult); whether the module was
    // reached again after its restart.
    void xportFinished(bool reached);

private:
    void CreateUdpClientForm();
    void CreateXportForm();
    // The alert of the UDP configuration.
    void Alert(const QString &header, const QString &text, int ms, ui::Color color);
    // Shows the outcome of a command sent by MAC address ("OK  (37->90)", "erreur ($71)").
    void ShowUdpReply(const UdpReply &reply, quint8 ins);
    // Shows the outcome of an IP configuration (the restart's reply and the ping).
    void ShowIpConfig(const IpConfigResult &result);
    // The target of the tab: the MAC address of eMac; nothing (with the error box) when it
    // cannot be used.
    std::optional<UdpTarget> TabTarget();
    // The Telnet setup failed before its end: the reason shown, the tab ready again.
    void XportFailed(const QString &reason);
    // The Telnet setup is over: the result kept, xportFinished() emitted.
    void XportEnded();
    void PromptWaitTimeout();

    engine::ReaderSelection &selection() const { return selection_; }
    engine::ModuleDirectory &modules() const { return modules_; }

    engine::ReaderSelection &selection_;
    engine::ModuleDirectory &modules_;
    engine::MainPages &pages_;
    engine::ReaderRestart &restart_;
    std::unique_ptr<TelnetClient> telnet_;
    // The wait for the module's next prompt.
    QTimer promptWait_;
};

} // namespace netsetup
