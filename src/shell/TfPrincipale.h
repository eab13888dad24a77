#pragma once
// The main window of the tool, without widgets: it owns the models of the window's
// controls under their form names, the state shared by the subsystems, and the handlers,
// which are its methods named after control and event (bVersionClick, TimerScanTimer).
// The desktop program binds widgets to the models (gui/); tests and readerctl drive the
// models directly.
//
// How a subsystem adds itself:
//  1. declare its controls in its section below, with form name and caption
//     (`ui::Button bVersion{this, "bVersion", "Lire Config"};`), its state as one struct
//     member, and its handlers and routines;
//  2. define the handlers in its own folder (src/readers/Version.cpp defines
//     TfPrincipale::bVersionClick);
//  3. write `void TfPrincipale::CreateXxxForm()` in its folder: the controls' other
//     properties (hints, tags, ranges, defaults) and the connections of their events to the
//     handlers; then add its call to TfPrincipale::FormCreate() (src/shell/TfPrincipale.cpp).
// Events: "...Change" handlers connect to the models' property signals; "...Click" handlers
// to clicked() (see ui/Control.h); timer handlers to ui::Timer::timer().
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "links/LinksState.h"
#include "shell/LogFile.h"
#include "readers/NetworkInterfaces.h"
#include "readers/ReadersState.h"
#include "shell/SharedState.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

class AnswerFrame;
class Tdm01;
class TfrmReader;
struct HidDeviceInfo;
struct SerialPortEntry;
struct WriteContext;

// The operating-system services the shell uses, replaceable by tests.
struct ShellServices {
    std::function<bool(const QString &semaphore)> semaphoreExists;
    std::function<bool(const QString &windowTitle, const QString &semaphore)> closeOtherProgram;
    // The workstation's IPv4 address, empty when it cannot be found.
    std::function<QString()> localAddress;

    static ShellServices system();
};

class TfPrincipale : public QObject {
    Q_OBJECT
public:
    // `arguments`: the command line without the program name.
    TfPrincipale(Tdm01 &dm, ui::Dialogs &dialogs, const QStringList &arguments, QObject *parent = nullptr);
    ~TfPrincipale() override;

    Tdm01 &dm;
    ui::Dialogs &dialogs;
    const QStringList arguments;
    ShellServices services = ShellServices::system();

    // A control model by form name (nullptr when there is none of that type).
    template <typename T> T *control(const QString &name) const { return findChild<T *>(name); }

    // =====================================================================================
    // Application shell (src/shell/): start-up, modes, the maker's other programs, logs,
    // display mode, shortcuts, shutdown.
    // =====================================================================================

    // --- Logs
    ui::Memo MainMemo{this, "MainMemo"};
    ui::Memo MemoDebug{this, "MemoDebug"};
    // Context menu of both memos: "Clear memo main", "Clear memo debug", "Clear all memos",
    // "Save memo main", "Save memo debug", "Save all memos".
    ui::PopupMenu pmMemos{this, "pmMemos"};

    // --- Page controls: the main one (tabs shown in advanced mode only) and the lower one,
    // whose first page holds the debug log (pages 5 and 6 are "Bluetooth" and "Passage").
    ui::PageControl JvPageControl1{this, "JvPageControl1"};
    ui::PageControl JvPageControl2{this, "JvPageControl2"};
    ui::TabSheet tsDebug{this, "tsDebug", "Debug"};

    // --- "Options - Log" tab of JvPageControl1
    ui::TabSheet tsOptionsLog{this, "tsOptionsLog", "Options - Log"};
    ui::CheckBox cbSave{this, "cbSave", "Sauver log"};
    ui::CheckBox cbLogDbg{this, "cbLogDbg", "log in/out", true};
    ui::CheckBox cbSRV{this, "cbSRV", "Kill SRV", true};

    // --- Display mode, progress bars at the bottom of the window
    ui::Label lblAdvanced{this, "lblAdvanced", "Mode avancé"};
    ui::ProgressBar JvSpecialProgress1{this, "JvSpecialProgress1"};
    ui::ProgressBar JvSpecialProgress2{this, "JvSpecialProgress2"};

    // --- Start-up and the maker's other programs
    ui::Timer Timer1{this, "Timer1", 333, true};
    ui::Timer TimerSRV{this, "TimerSRV", 1000, true};
    ui::Led JvLED6{this, "JvLED6", ui::colors::Red};

    ShellState shell;

    // Start-up (Startup.cpp)
    void FormCreate();
    void Timer1Timer();
    void DeferredInitialisation();
    void ApplyCommandLine();
    void ShowConfigBitHints();
    // "a.b.c" of the workstation's address + ".180"; a missing octet counts as 255.
    static QString FixedAddressFor(const QString &hostAddress);

    // The maker's other programs (OtherPrograms.cpp)
    void TimerSRVTimer();
    void KillOtherServers();

    // Waits while the event loop runs; false when the application is quitting.
    bool Delay(int ms);

    // Logs (Logs.cpp)
    void LogMain(const QString &text);
    void LogDebug(const QString &text, bool raw = false);
    // The memo that receives copies of the log lines: mmoBle or mmoDegrade while their page
    // of JvPageControl2 is shown, otherwise none.
    ui::Memo *ExtraMemo();
    void TrimMemo(ui::Memo &memo, int limit, const QString &path);
    QString DebugLogPath() const { return shell.logFolder + shell.debugLogFileName; }
    void RenewDebugLogFileName();
    // "log" + hhnnss + ".txt" ("-2", "-3" ... before ".txt" for more names in the same second).
    QString NextDebugLogFileName();
    // "hh:mm:ss`zzz" of the shell clock.
    static QString Timestamp();

    // Memo context menu (LogMenu.cpp)
    void Clearmemomain1Click();
    void Clearmemodebug1Click();
    void Clearallmemos1Click();
    void Savememomain1Click();
    void Savememodebug1Click();
    void Saveallmemos1Click();

    // Idle processing: dispatch queued frames and trim the logs once the application has
    // nothing else to do (never in the middle of a wait). Call ScheduleIdle() after
    // queueing a frame.
    void ScheduleIdle();
    void ApplicationIdle();

    // Display mode and shortcuts (DisplayMode.cpp)
    void lblAdvancedClick();
    // F6 and F8 (Qt::Key values); returns true when the key is one of the window's.
    bool FormKeyDown(int key);

    // Shutdown (Shutdown.cpp): the window's close handler.
    void FormClose();

    // =====================================================================================
    // Reader links (src/links/): send and receive paths, USB, serial, IP, server mode.
    // =====================================================================================
    ui::CheckBox cbUSB{this, "cbUSB", "USBs"};
    ui::CheckBox cbCom{this, "cbCom", "COMs"};
    ui::CheckBox cbIP{this, "cbIP", "IP"};
    ui::ListBox UsbListBox1{this, "UsbListBox1"};
    // "IP Server" tab: timestamped copies of the debug lines while the server has clients.
    ui::Memo mLogTCP{this, "mLogTCP"};

    SendState send;
    ReceiveState recv;

    // --- Options - Log tab: protection, log switches, write pauses, time-outs.
    ui::CheckBox cbSynchro{this, "cbSynchro", "Resynchro auto", true};
    ui::CheckBox cbLogDev{this, "cbLogDev", "LogDev1"};
    ui::CheckBox cbLogDev2{this, "cbLogDev2", "LogDev2"};
    ui::CheckBox cbLogChrono{this, "cbLogChrono", "chronos Ins"};
    ui::CheckBox cbAutoAdj{this, "cbAutoAdj", "AutoAdjust"};
    ui::CheckBox cbPing{this, "cbPing", "Pings"};
    ui::SpinEdit eWait1{this, "eWait1", 0, 0, 10000};
    ui::SpinEdit eWait2{this, "eWait2", 0, 0, 10000};
    ui::SpinEdit eWait3{this, "eWait3", 0, 0, 10000};
    ui::SpinEdit jvComTimeOut{this, "jvComTimeOut", 1250, 100, 10000};
    ui::SpinEdit jvUDPTimeOut{this, "jvUDPTimeOut", 1, 1, 10};
    ui::Label lChrono{this, "lChrono", "0 ms"};
    // Colon-hex data appended to a command when the caller asks for it (hidden).
    ui::Edit eData{this, "eData"};
    // --- Link boxes, LEDs, reader number and address.
    ui::Button bRefreshUSB{this, "bRefreshUSB", "RefreshUSB"};
    ui::Led JvLED4{this, "JvLED4"};
    ui::Label lLectIP{this, "lLectIP", "Lect. IP"};
    ui::Led JvLED5{this, "JvLED5"};
    ui::Label lLectCOM{this, "lLectCOM", "Lect. COM"};
    // The number of the reader commands go to; follows the reader that answered.
    ui::Edit eNumLect{this, "eNumLect", "1"};
    ui::Edit eAddrIpLect{this, "eAddrIpLect", "192.168.111.111"};
    // --- Synchronisation.
    ui::Button bSynchro{this, "bSynchro", "Synchro"};
    ui::Button btn1{this, "btn1", "Lecteur"};
    ui::Button btn2{this, "btn2", "Antenne"};

    LinksState links;

    // Send path (SendPath.cpp). Reader numbers and P3 are decimal texts, INS, P1 and P2
    // hexadecimal texts; unless noData, the colon-hex bytes of eData are the data.
    void SendCommand(const QString &num, const QString &start, const QString &ins, const QString &p1,
                     const QString &p2, const QString &p3, bool noData);
    // Returns false when a TCP send failed (logged as "erreur tcp ...").
    bool SendCommandNoWait(const QString &num, const QString &start, const QString &ins, const QString &p1,
                           const QString &p2, const QString &p3, bool noData);
    // Shows a colon-hex command in the manual command fields (eIns, eP1..eP3, eData2).
    void FillCommandFields(const QString &colonHex);
    // The frame of one command, logged as the log switches ask; frame is empty when the
    // command is too long to be protected. A protected command moves `session` on.
    struct OutgoingFrame {
        QByteArray plain; // before protection
        QByteArray frame; // as it goes out
    };
    OutgoingFrame BuildOutgoingFrame(const QString &num, const QString &ins, const QString &P1, const QString &P2,
                                     const QString &P3, bool noData, quint16 &session);
    // Milliseconds of a monotonic high-resolution clock.
    static qint64 Chrono();
    void RecordChrono(quint8 ins, qint64 milliseconds);
    // Raises the answer-received flag and wakes the waiting command.
    void SetAnswerReceived();
    // Waits until the answer-received flag is raised; false when the application quits.
    bool WaitForAnswer();

    // Supervision (Supervision.cpp)
    void Synchronise(int readerNumber);
    // Starts TimerReSynch again: a synchronisation in 200 ms.
    void StartResynchronisation();
    void WaitForReaderLink();
    void TimerTimeOutTimer();
    void TimerReSynchTimer();
    void cbSynchroClick();
    void bSynchroClick();
    void btn1Click();
    void btn2Click();
    // The reader number in eNumLect.
    int ReaderNumber() const;

    // IP link (IpLinkHandlers.cpp)
    bool ConnectSocket(const QString &address);
    bool Ping(const QString &address);
    bool IpSocketConnectedTo(const QString &address) const;
    QString IpSocketAddress() const;
    void TimerPingTimer();
    void WSocket1SessionConnected(const QString &address);
    void WSocket1SessionClosed(const QString &address);
    void JvLED4Click();
    void cbIPClick();

    // Serial link (SerialHandlers.cpp)
    bool OpenSerialPort(int comNumber);
    void CloseSerialPort();
    bool SerialOpenOn(int comNumber) const;
    void cbComClick();
    void JvLED5Click();
    void ACom1PortChanged(bool open);
    void SerialPortArrived(const SerialPortEntry &port);
    void SerialPortRemoved(const SerialPortEntry &port);

    // USB link (UsbHandlers.cpp)
    void ActivateUsb(bool on);
    bool UsbReaderAttached() const;
    void cbUSBClick();
    void bRefreshUSBClick();
    void HidDeviceChange();
    void HidDeviceArrival(const HidDeviceInfo &info);
    void HidDeviceRemoval(const HidDeviceInfo &info);
    void HidDeviceUnplug(const QString &reason);
    void TimerHidChangeTimer();
    // The system tick count in milliseconds, as the USB debug lines show it.
    static QString Tick();

    // What the links ask of the reader table and the readout (LinksReaders.cpp).
    void SendListageCommand();
    QString SelectedReaderAddress() const;
    int SelectedReaderLink() const;
    void AddLinkReaderEntry(int link, const QString &name, const QString &address);
    void RemoveUsbReaderEntries();
    void ClearConfigurationDisplay();
    QString UsbReaderVersion(const QString &deviceName);
    bool UpdateScriptRunning() const;

    // The controls, hints and event connections of the links (LinksForm.cpp).
    void CreateLinksForm();
    WriteContext LinkWriteContext(bool withPauses);

    // =====================================================================================
    // Reader discovery and identification (src/readers/): reader table, Listage, readout,
    // dispatcher, events.
    // =====================================================================================
    ui::RadioGroup rgReader{this, "rgReader", "Choix du lecteur"};
    ui::Button bDetect{this, "bDetect", "Listage"};
    // The flags of the selected entry; cbFMI chooses the listage (54 or 55) of the selection.
    ui::CheckBox cbMini{this, "cbMini", "Mini"};
    ui::CheckBox cbFMI{this, "cbFMI", "FMI"};
    // "Options - Log" tab.
    ui::CheckBox cbDetectFMI{this, "cbDetectFMI", "Listage + FMI"};
    ui::CheckBox cbVersionAuto{this, "cbVersionAuto", "Version auto", true};
    ui::CheckBox cbBroadcast{this, "cbBroadcast", "Verif BroadCast"};
    // Reader list pop-up menu: "ajouter", "modifier".
    ui::PopupMenu pmReaders{this, "pmReaders"};
    // Reader actions menu: "Version", "infos RF" here; the configuration adds its items.
    ui::PopupMenu pmReaderActions{this, "pmReaderActions"};
    // Manual command menu (drop-down of JvArrowButton1): "Listage" here; others add theirs.
    ui::PopupMenu pmCommandes{this, "pmCommandes"};
    ui::Button bVersion{this, "bVersion", "Lire Config"};
    ui::Button bVersion2{this, "bVersion2", "Lire"};
    ui::Button bVersion3{this, "bVersion3", "Lire"};
    ui::Button bScanIP{this, "bScanIP", "Scan IP"};
    ui::Button bScanMac{this, "bScanMac", "scan"};
    // Indicators of the presets ("lecteur puce", "lecteur tsp", "lecteur écran").
    ui::Led JvLED1{this, "JvLED1"};
    ui::Led JvLED2{this, "JvLED2"};
    ui::Led JvLED3{this, "JvLED3"};
    // Shared with the UDP configuration (network setup): the target MAC and the MACs found.
    ui::Edit eMac{this, "eMac", "MAC"};
    ui::ListBox lbMacs{this, "lbMacs"};
    // Shared with the cards: the locker number of a locker read ("Num lecteur").
    ui::SpinEdit eCCNumLectr{this, "eCCNumLectr", 1, 0, 65535};
    // Shared with the radio settings ("Bluetooth" tab): the power levels of page 8.
    ui::SpinEdit jvSpinBLE_H{this, "jvSpinBLE_H"};
    ui::SpinEdit jvSpinBLE_L{this, "jvSpinBLE_L"};

    // What the readout found, for the window's version display: version, kind and build.
    ui::Label lblReaderVersion{this, "lblReaderVersion"};

    ReadersState readers;
    // The workstation's interfaces and resolver (tests stand in for them).
    NetworkSystem networkSystem = NetworkSystem::system();
    // Shows the reader entry dialog modally; true on "OK". Unset: the dialog is cancelled.
    std::function<bool(TfrmReader &)> ShowReaderForm;

    // Reader table and Listage (Discovery.cpp, ReaderTable.cpp, ReaderEntryDialog.cpp)
    void bDetectClick();
    int DetectionLecteurs();
    bool ListUsbReaders();
    int ListComReaders();
    int ListIpReaders();
    void SendListage(bool fmi);
    bool AddReaderEntry(int link, int number, bool fmi, bool mini, const QString &mac, const QString &name,
                        const QString &ip);
    void SelectReader();
    bool PrepareReaderLink();
    void rgReaderClick();
    void ajouter1Click();
    void modifier1Click();
    void EditReaderEntry(int index);
    void Listage1Click();
    void TimerScanTimer();
    // Enables the reader commands that the selection allows; shows the tabs in advanced mode.
    void UpdateCommandButtons();
    // Index of the selected entry, -1 when none.
    int SelectedReaderIndex() const;
    // Removes the USB entries and their items (the USB reader was unplugged).
    void RemoveUsbEntries();

    // Network interfaces and broadcast search (NetworkSearch.cpp)
    QStringList LocalBroadcastAddresses();
    int BroadcastSearch(const QString &broadcast, QStringList &found);
    void bScanIPClick();

    // Version and configuration readout (Version.cpp, DecodePage.cpp)
    void bVersionClick();
    void AnalyseVersion(const QString &text, bool window);
    void DecodePage(int page);
    bool IsBootloader() const;
    void UdpVersionReadout();
    void RF1Click();
    // The Bluetooth power readout of the radio settings (page 8).
    void btnGetLevelBLEClick();
    // Asks reader `number` for configuration page `page` (INS 15).
    void RequestPage(int number, int page);

    // Response dispatcher (DispatchAnswers.cpp, DispatchMemory.cpp, DispatchSession.cpp)
    // Runs the response dispatcher over the queued frames.
    void DispatchAnswers();

    // Card and passage events (ReaderEvents.cpp). The client-card page, the passage action
    // and the card read/write test fill in AffichageInfosPassage, PassageAction,
    // CardEventChecks, ClearCardPage, CardFieldRead, ScheduleRwTestPhase and RwTestReport.
    void CardEvent(const QByteArray &frame, quint8 status);
    void CardRemovedEvent(const QByteArray &frame);
    void FmiCountersEvent(const QByteArray &frame);
    void BarcodeEvent(const QByteArray &frame, quint8 status);
    void BluetoothEvent(const QByteArray &frame, quint8 status);
    void AffichageInfosPassage(const QByteArray &frame, quint8 status);
    void PassageAction(bool withDisplay);
    void CardEventChecks(const QByteArray &frame, quint8 status);
    void ClearCardPage();
    void CardFieldRead(int selector);
    void ScheduleRwTestPhase(int phase);
    void RwTestReport(const ui::Color &color);

    // =====================================================================================
    // Reader configuration (src/config/): configuration word, centres, numbering, radio,
    // reader actions.
    // =====================================================================================
    // --- "Config" tab. Option boxes: each Tag is the bit number of the box in the
    // configuration word (cbCfg12 and cbCfg13 have theirs crossed).
    ui::TabSheet tsConfig{this, "tsConfig", "Config"};
    ui::CheckBox cbCfg1{this, "cbCfg1", "Coupleur"};
    ui::CheckBox cbCfg2{this, "cbCfg2", "FMI"};
    ui::CheckBox cbCfg3{this, "cbCfg3", "Btn manuel"};
    ui::CheckBox cbCfg4{this, "cbCfg4", "LCD (minidin)"};
    ui::CheckBox cbCfg5{this, "cbCfg5", "MifareUL CB/1K"};
    ui::CheckBox cbCfg6{this, "cbCfg6", "tripode/eyes"};
    ui::CheckBox cbCfg7{this, "cbCfg7", "Emission retrait carte"};
    ui::CheckBox cbCfg8{this, "cbCfg8", "LCD (AA)"};
    ui::CheckBox cbCfg9{this, "cbCfg9", "Petite Antenne"};
    ui::CheckBox cbCfg10{this, "cbCfg10", "Relais 2 refus/clone"};
    ui::CheckBox cbCfg11{this, "cbCfg11", "Douche"};
    ui::CheckBox cbCfg12{this, "cbCfg12", "GPS"};
    ui::CheckBox cbCfg13{this, "cbCfg13", "Transfert codebarre"};
    ui::CheckBox cbCfg14{this, "cbCfg14", "Distributeur"};
    ui::CheckBox cbCfg15{this, "cbCfg15", "Mode dégradé"};
    ui::CheckBox cbCfg16{this, "cbCfg16", "avec log"};
    // "cbCfg" + n, n = 1 to 16; nullptr otherwise.
    ui::CheckBox *cbCfg(int n) const;
    // Extra pages of a write, not part of the word (Tag 16): LEDs (page 2), strike times (page 1).
    ui::CheckBox cbCfgL{this, "cbCfgL", "LEDs"};
    ui::CheckBox cbCfgG{this, "cbCfgG", "Gache", true};
    // Bit 12 of the card types word ("Encodage mifare" for the readers that use it so).
    ui::CheckBox cbLocation{this, "cbLocation", "Location"};
    // Follows cbCfg5: "CB" or "1k".
    ui::RadioGroup rgMifare{this, "rgMifare", "MifareUL"};
    // Page 0 as twelve hex digits (shown as six colon-separated pairs).
    ui::Edit eDataCfg{this, "eDataCfg", "000000000000"};
    // Strike times in seconds (page 1) and the LED colour letters (page 2).
    ui::SpinEdit eGache1{this, "eGache1", 0, 0, 65535};
    ui::SpinEdit eGache2{this, "eGache2", 3, 0, 65535};
    ui::Edit eLeds{this, "eLeds", "VBR"};
    ui::Button bWriteCfg{this, "bWriteCfg", "Ecrire Config"};
    ui::Button btnLEDs{this, "btnLEDs", "LEDs"};
    // After a write: restart the reader instead of reading the configuration back.
    ui::CheckBox chkReboot{this, "chkReboot", "Reboot"};
    // Presets (their lights JvLED1 to JvLED3 are with the reader discovery's controls).
    ui::Button btnLectSHT{this, "btnLectSHT", "lecteur puce"};
    ui::Button btnLectTSP{this, "btnLectTSP", "lecteur tsp"};
    ui::Button btnLectEcran{this, "btnLectEcran", "lecteur écran"};
    // Centres panel: one centre per line as four hex digits.
    ui::Label pCentres{this, "pCentres", "Liste des centres autorisés"};
    ui::Memo mCentres{this, "mCentres"};
    ui::Button bWriteCfg3{this, "bWriteCfg3", "Ecrire"};
    ui::Button bRazCentres{this, "bRazCentres", "RAZ"};

    // --- "Config2" tab: the card types.
    ui::TabSheet TabSheet6{this, "TabSheet6", "Config2"};
    ui::Label Label42{this, "Label42", " · "};
    ui::Label pTypeCartes{this, "pTypeCartes"};
    ui::CheckGroup cbxgCCartes{this, "cbxgCCartes", "Type de cartes acceptés"};
    ui::Button bWriteCfg2{this, "bWriteCfg2", "Ecrire"};
    ui::Label Label19{this, "Label19", "Non disponible pour cette version de lecteur"};

    // --- Reader actions: beep, strike, restart, bootloader.
    ui::Button bBips{this, "bBips", "2 Bips"};
    ui::Button bGache{this, "bGache", "Gache"};
    // Strike time and its unit ("Sec", "Mn"), pause before the strike command.
    ui::SpinEdit JvSpinGache{this, "JvSpinGache", 2, 1, 65535};
    ui::RadioGroup rgGacheMul{this, "rgGacheMul", "Gache"};
    ui::SpinEdit jvSpinDelaigache{this, "jvSpinDelaigache", 200, 0, 60000};
    // Strike when a card is presented: "aucune", "ok", "nok", "ok+aff", "nok+aff", "playlist".
    ui::RadioGroup rgGache{this, "rgGache", "Gache 2s au passage"};
    ui::CheckBox cbBip{this, "cbBip", "Bip", true};
    ui::Button btn3{this, "btn3", "Bootloader"};

    // "Bluetooth" tab (page 5 of JvPageControl2).
    ui::Memo mmoBle{this, "mmoBle"};

    // Configuration word and writing (ConfigWord.cpp, WriteConfig.cpp)
    // Page 0 from the controls into eDataCfg.
    void ComposeConfigData();
    // Resets the configuration controls (before a readout, a preset, a numbering, an update).
    void ClearConfigDisplay();
    // "Ecrire Config", "Ecrire": pages 0, 2 and 1, the centres, then read back or reboot.
    void bWriteCfgClick();
    // Shared click handler of cbCfg1 to cbCfg16.
    void cbCfg1Click();
    void rgMifareClick();
    void cbxgCCartesClick();
    void cbMiniClick();
    // Writes page 2 alone.
    void btnLEDsClick();
    void TabSheet6Show();
    // Presets (Presets.cpp): the buttons set the controls; the menu items also write.
    void btnLectSHTClick();
    void btnLectTSPClick();
    void btnLectEcranClick();
    void Cfglecteurpuce1Click();
    void Cfglecteurtsp1Click();
    void Cfglecteurcran1Click();
    // Centres (Centres.cpp): writes (or clears) the list; returns the answer-OK flag.
    bool WriteCentres(bool clear);
    void bWriteCfg3Click();
    void bRazCentresClick();
    void RazCentres1Click();
    // Reader actions (ReaderActions.cpp)
    // Makes the reader beep `count` times when "Bip" is checked.
    void BeepReader(int count);
    // The strike time byte of INS 34 for a time in the unit chosen in rgGacheMul.
    quint8 StrikeTimeByte(int time) const;
    void bBipsClick();
    void bGacheClick();
    void JvSpinGacheChange();
    void reboot1Click();
    void bootloader1Click();
    // Items of pmCommandes that prepare a manual command without sending it.
    void Bip1Click();
    void Gache1sok1Click();
    void Gache0snok1Click();

    // =====================================================================================
    // Firmware update (src/firmware/)
    // =====================================================================================
    ScriptState script;

    // =====================================================================================
    // Cards (src/cards/)
    // =====================================================================================

    // =====================================================================================
    // Reader network setup (src/netsetup/)
    // =====================================================================================
    ui::Edit eIPfixe{this, "eIPfixe", "192.168.0.9"};
    ui::Button bProgXport{this, "bProgXport", "Xport 57600"};
    // "UDP client" tab, frame input help: the frame to send (colon-hex INS P1 P2 P3 data),
    // rebuilt from its fields on every change; FillCommandFields fills them.
    ui::Edit Edit5{this, "Edit5", ":37:00:02:00"};
    ui::Edit eIns{this, "eIns", "A9"};
    ui::Edit eP1{this, "eP1", "03"};
    ui::Edit eP2{this, "eP2", "00"};
    ui::Edit eP3{this, "eP3", "20"};
    ui::Edit eData2{this, "eData2", "-"};
    ui::Label lCnt{this, "lCnt", "cnt"};

    void CreateNetsetupForm();
    // Change of eIns, eP1, eP2, eP3 or eData2.
    void eInsChange(ui::Edit &changed);

    // =====================================================================================
    // Diagnostics and maintenance tools (src/tools/)
    // =====================================================================================
    // "Passage" tab (page 6 of JvPageControl2).
    ui::Memo mmoDegrade{this, "mmoDegrade"};

signals:
    // The deferred initialisation has run.
    void initialised();
    // The window should take the screen height minus `bottomMargin` pixels and be centred.
    void fitToScreenRequested(int bottomMargin);

private:
    // Reader discovery and identification (src/readers/)
    void CreateReadersForm();
    bool HandleAnswer(const QByteArray &frame);
    bool MemoryReadAnswer(const AnswerFrame &f);
    void MemoryWriteTestAnswer(const AnswerFrame &f);
    void BootloaderAnswer(const AnswerFrame &f);
    bool ListageAnswer(const AnswerFrame &f);
    void EntryFromListage(const AnswerFrame &f);
    void SynchronisationAnswer(const AnswerFrame &f);
    QString ScriptStateText() const;
    bool ReaderScriptRunning() const;
    void ReadVersionPages();
    void ReadLinkedAntennaVersion(int number);
    bool DecodePageData(int page, const QByteArray &data);
    bool DecodeVersionPage(const QByteArray &data);
    void ShowConfigWords(quint16 cardTypes, quint16 configWord);
    bool IpSocketConnected() const;
    void CloseIpSocket();
    // One line for the window's version display (VersionDisplay.cpp).
    void ShowVersionDisplay();

    void CreateShellForm();
    void CreateConfigForm();
    void MemoDebugChanged(bool lineAppended, const QString &line);
    void SaveDebugLogNow();
    bool SaveMemoAs(ui::Memo &memo, const QString &title, const QString &namePrefix);

    LogFileMirror debugLogFile_;
    QString logFileStem_;
    int logFileNumber_ = 0;
    bool debugLogFileHeld_ = false;
    bool idleScheduled_ = false;
    bool idleDeferred_ = false;
};
