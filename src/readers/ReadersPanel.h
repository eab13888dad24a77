#pragma once
// Reader discovery and identification: the reader table and its list, the Listage over
// USB, the serial ports and IP, the broadcast search of the IP readers' modules, the
// version and configuration readout, and the answers of the reader session (listage,
// bootloader, version pages). It is the reader selection of the engine.
#include <QByteArray>
#include <QList>

#include <functional>

#include "engine/LinkKind.h"
#include "engine/ModuleNetwork.h"
#include "engine/ReaderIdentity.h"
#include "engine/ReaderSelection.h"
#include "engine/Subsystem.h"
#include "readers/NetworkInterfaces.h"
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
    // Port of the modules' UDP search (tests and readerctl may use another).
    quint16 searchPort = 30718;
};

// What a readout found: whether the reader answered its version page, and the pages whose
// values were decoded and shown.
// "pages 3, 4 non lues" (or "page 3 non lue").
QString LostPagesText(const QList<int> &pages);

struct Readout {
    bool versionRead = false;
    QList<int> pagesDecoded;
    // Pages whose request the link lost (no answer, a frame that did not check, the session
    // out of step): what the controls show of them is not the reader's. A page the reader
    // refuses is not among them.
    QList<int> pagesLost;
};

class ReadersPanel : public engine::Subsystem,
                     public engine::ReaderSelection,
                     public engine::ModuleDirectory {
    Q_OBJECT
public:
    explicit ReadersPanel(engine::Services &services, QObject *parent = nullptr);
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
    int SelectedReaderLink() const override;
    QString SelectedReaderAddress() const override;
    bool SelectedReaderMini() const override { return cbMini.checked(); }
    void AddLinkReaderEntry(int link, const QString &name, const QString &address) override;
    void RemoveUsbEntries() override;
    bool SendListage(bool fmi) override;
    void setResyncOnListage(bool on) override { state.resyncOnListage = on; }
    bool listageRunning() const override { return state.listageRunning; }
    bool PrepareReaderLink() override;
    void bVersionClick() override;
    const ReaderIdentity &identity() const override { return state.identity; }
    QString UsbReaderVersion(const QString &deviceName) override;
    bool IsBootloader() const override;
    ui::Timer &TimerScan() override { return timerScan; }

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
    void Listage() override { bDetect.click(); }
    // A MAC address chosen in the list becomes the target.
    void lbMacsClick();

    // --- Reader table and Listage (Discovery.cpp, ReaderTable.cpp, ReaderEntryDialog.cpp)
    void bDetectClick();
    // A Listage asked for by a link box or a serial adapter: now, or when the running one
    // ends.
    void RequestListage();
    int DetectionLecteurs();
    bool ListUsbReaders();
    void ListComReaders();
    int ListIpReaders();
    bool AddReaderEntry(int link, int number, bool fmi, bool mini, const QString &mac, const QString &name,
                        const QString &ip);
    // The index of the first entry of the list on `link` (LINK_USB, …), -1 when there is none.
    int FirstEntryOn(int link) const;
    // Selects the entry in the list and asks the reader to answer; whether it did.
    bool SelectReader();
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
    int BroadcastSearch(const QString &broadcast, QStringList &found);
    // "Scan IP": the addresses found, in the order they answered.
    QStringList bScanIPClick();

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
    void ReadVersionPages(Readout &readout);
    void ReadLinkedAntennaVersion(int number);
    // False for an empty answer (no tail); `shown`: the page's values were decoded.
    bool DecodePageData(int page, const QByteArray &data, bool &shown);
    bool DecodeVersionPage(const QByteArray &data);
    // Captions, controls and the version display that follow the identity.
    void ShowIdentity();
    // One line for the window's version display (VersionDisplay.cpp).
    void ShowVersionDisplay();

    // The pages decoded by the readout running.
    QList<int> *decoded_ = nullptr;
    QList<int> *lost_ = nullptr;
};

} // namespace readers
