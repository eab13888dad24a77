#pragma once
// Reader discovery and identification: the reader table and its list, the Listage over
// USB, the serial ports and IP, the broadcast search of the IP readers' modules, the
// version and configuration readout, and the answers of the reader session (listage,
// bootloader, version pages). It is the reader selection of the engine.
#include <QByteArray>
#include <QList>

#include <functional>

#include "engine/Later.h"
#include "engine/LinkKind.h"
#include "engine/LinkSwitches.h"
#include "engine/ModuleNetwork.h"
#include "engine/ReaderIdentity.h"
#include "engine/ReaderSelection.h"
#include "engine/Subsystem.h"
#include "readers/NetworkInterfaces.h"
#include "readers/Operations.h"
#include "readers/TLecteur.h"
#include "ui/Controls.h"

class TfrmReader;

namespace readers {

struct State {
    // The reader table, item for item with rgReader.
    QList<TLecteur> Lecteurs;
    // A listage answer starts a resynchronisation instead of adding an entry.
    bool resyncOnListage = false;
    ReaderIdentity identity;
    // Page 0 of the linked active antenna is being decoded: the selected entry is the
    // reader's, not the antenna's, so its name and kind stay.
    bool decodingAntenna = false;
    // The network settings of page 6 as the readout showed them last.
    QString networkText;
    // A Listage is running, and another was asked for meanwhile.
    bool listageRunning = false;
    bool listageAgain = false;
    // The reader (link, address, number) the compatibility warning was shown for.
    QString compatibilityWarnedFor;
    // The Listage button's passes are running (a Listage, then those asked for meanwhile).
    bool listagePasses = false;
    // Modules the last Listage's broadcast search found.
    int ipCandidates = 0;
    // A job is opening a reader (OpenReader): it synchronises the reader itself.
    bool openingReader = false;
    // Port of the modules' UDP search (tests and readerctl may use another).
    quint16 searchPort = 30718;
};

class ReadersPanel : public engine::Subsystem,
                     public engine::ReaderSelection,
                     public engine::ModuleDirectory {
    Q_OBJECT
public:
    // `links`: the USB link switched on for a job, a job's link closed; `macExchange`: the
    // version read by MAC address (the network setup's, created after the discovery).
    ReadersPanel(engine::Services &services, engine::ReaderPort &port, engine::LinkSwitches &links,
                 const engine::Later<engine::MacExchange> &macExchange, QObject *parent = nullptr);
    ~ReadersPanel() override;

    // --- Reader list and Listage.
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
    // The MAC of the reader (the target of the UDP configuration) and the MACs found.
    ui::Edit eMac{this, "eMac", "MAC"};
    ui::ListBox lbMacs{this, "lbMacs"};
    // What the readout found: version, kind and build.
    ui::Label lblReaderVersion{this, "lblReaderVersion"};
    // Rescan of the readers (created disabled, 3000 ms).
    ui::Timer timerScan{this, "TimerScan", 3000, false};

    State state;
    // The workstation's interfaces and resolver (tests stand in for them).
    NetworkSystem networkSystem = NetworkSystem::system();
    // Shows the reader entry dialog modally; true on "OK". Unset: the dialog is cancelled.
    std::function<bool(TfrmReader &)> ShowReaderForm;

    // --- The reader selection
    bool ReaderListEmpty() const override { return state.Lecteurs.isEmpty(); }
    int SelectedReaderLink() const override;
    QString SelectedReaderAddress() const override;
    bool SelectedReaderMini() const override { return cbMini.checked(); }
    void AddLinkReaderEntry(int link, const QString &name, const QString &address) override;
    void RemoveUsbEntries() override;
    bool SendListage(bool fmi) override { return ListageCommand(fmi).ok; }
    // The listage command (54, or 55 for FMI readers) to reader 0 with its one retry; the
    // answer to it.
    engine::Answer ListageCommand(bool fmi);
    void setResyncOnListage(bool on) override { state.resyncOnListage = on; }
    bool listageRunning() const override { return state.listageRunning; }
    bool PrepareReaderLink() override;
    void bVersionClick() override;
    const ReaderIdentity &identity() const override { return state.identity; }
    QString UsbReaderVersion(const QString &deviceName) override;
    bool IsBootloader() const override;
    void StartRescan(int ms = -1) override;
    void StopRescan() override { timerScan.setEnabled(false); }
    void setRescanInterval(int ms) override { timerScan.setInterval(ms); }
    bool rescanPending() const override { return timerScan.enabled(); }

    // --- The modules of the IP readers for the network setup (ModuleDirectory.cpp)
    QString targetMac() const override { return eMac.text(); }
    void showTargetMac(const QString &mac, bool usable) override;
    int macsFound() const override { return lbMacs.count(); }
    void ScanMacs() override { bScanMac.click(); }
    void ScanIp() override { bScanIP.click(); }
    QString ModuleBroadcastAddress() override;
    QString LocalAddress() const override;
    quint16 modulePort() const override { return state.searchPort; }
    void ReaderAddressChanged(const QString &oldAddress, const QString &newAddress) override;
    void setVersionAuto(bool on) override { cbVersionAuto.setChecked(on); }
    bool versionAuto() const override { return cbVersionAuto.checked(); }
    // A Listage that another job runs as one of its steps (a numbering): not a new job.
    void Listage() override
    {
        if (bDetect.available())
            bDetectClick();
    }
    // A MAC address chosen in the list becomes the target.
    void lbMacsClick();

    // --- The jobs the front ends run (Operations.cpp, OpenReader.cpp)
    // The Listage over the links asked for (the USB link is switched on for it); the table it
    // made. A failure when no link is asked for, a command waits, or no reader answered.
    ListageResult FindReaders(const ListageRequest &request);
    // The broadcast search of the modules on each interface allowed ("Scan IP").
    ModuleScan ScanModules();
    // Selects the reader of `target` as a technician selects it in the list (the link
    // opened, the listage answered), points the commands at its number and synchronises it
    // when the protection is on. Only the target's link is touched.
    OpenResult OpenReader(const LinkTarget &target);
    // Closes the link a job opened (nothing about the others).
    void CloseReader(const LinkTarget &target);

    // --- Reader table and Listage (Discovery.cpp, ReaderTable.cpp, ReaderEntryDialog.cpp)
    void bDetectClick();
    // A Listage asked for by a link box or a serial adapter: now, or when the running one
    // ends.
    void RequestListage();
    // The Listage over the links of `request` as they are (the USB link as the box left it).
    ListageResult RunListage(const ListageRequest &request);
    // The links whose boxes are checked, and "Listage + FMI".
    ListageRequest CheckedLinks() const;
    int DetectionLecteurs(const ListageRequest &request);
    // Over the links whose boxes are checked.
    int DetectionLecteurs() { return DetectionLecteurs(CheckedLinks()); }
    bool ListUsbReaders(bool fmi);
    void ListComReaders(bool fmi, int onlyPort = 0);
    int ListIpReaders(bool fmi, const QString &onlyAddress = {});
    bool AddReaderEntry(int link, int number, bool fmi, bool mini, const QString &mac, const QString &name,
                        const QString &ip);
    // The index of the first entry of the list on `link` (LINK_USB, …), -1 when there is none.
    int FirstEntryOn(int link) const;
    // Selects the entry in the list and asks the reader to answer; whether it did. With
    // `resync` (the window: "Resynchro auto"), its answer starts a resynchronisation.
    bool SelectReader();
    engine::Answer SelectEntry(bool resync);
    void rgReaderClick();
    void cbMiniClick();
    void ajouter1Click();
    void modifier1Click();
    void EditReaderEntry(int index);
    void Listage1Click();
    void TimerScanTimer();
    // Enables the reader commands that the selection allows.
    void UpdateCommandButtons();
    // Index of the selected entry, -1 when none.
    int SelectedReaderIndex() const;

    // --- Network interfaces and broadcast search (NetworkSearch.cpp)
    QStringList LocalBroadcastAddresses();
    int BroadcastSearch(const QString &broadcast, QList<FoundModule> &found);
    // The addresses only.
    int BroadcastSearch(const QString &broadcast, QStringList &found);
    // "Scan IP" and "scan": the search of the modules, the addresses found in the main log.
    void bScanIPClick();

    // --- Version and configuration readout (Version.cpp, DecodePage.cpp)
    // The readout of the current reader, whatever the buttons show; what it found.
    Readout ReadConfiguration();
    void AnalyseVersion(const QString &text, bool window);
    // Decodes the answer to a page request into the window; the progress and the page's
    // tail follow unless the answer was empty.
    void DecodePage(int page, const engine::Answer &answer) override;
    void UdpVersionReadout();
    void RF1Click();
    // Asks reader `number` for configuration page `page` (INS 15).
    engine::Answer RequestPage(int number, int page);

signals:
    // A readout ended (with or without an answer).
    void readoutDone(const readers::Readout &readout);

private:
    void CreateReadersForm();
    engine::Step BootloaderAnswer(const AnswerFrame &f, bool ok);
    engine::Step ListageAnswer(const AnswerFrame &f, bool ok);
    void EntryFromListage(const AnswerFrame &f);
    // The pages of the readout; the answer to the version page.
    engine::Answer ReadVersionPages(Readout &readout);
    void ReadLinkedAntennaVersion(int number);
    // After a page request that got no answer: one more answer time before the next request.
    void LetLateAnswerPass(int page, qint64 answerTimeMs);
    // False for an empty answer (no tail); `shown`: the page's values were decoded.
    bool DecodePageData(int page, const QByteArray &data, bool &shown);
    bool DecodeVersionPage(const QByteArray &data);
    // Captions, controls and the version display that follow the identity.
    void ShowIdentity();
    // One line for the window's version display (VersionDisplay.cpp).
    void ShowVersionDisplay();

    // "Info lecteur" lines: to the main log, and to the readout running.
    void LogInfo(const QString &line);

    engine::LinkSwitches &links_;
    const engine::Later<engine::MacExchange> &macExchange_;
    // The readout running.
    Readout *readout_ = nullptr;
};

} // namespace readers
