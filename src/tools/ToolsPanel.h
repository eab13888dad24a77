#pragma once
// Diagnostics and maintenance tools: the test loops (card read/write test, echo, repeated
// UDP scan, command loop) and the command playlist on the "Tests" tab, the response-time
// statistics on "Chronos", the messages and files of display readers on "Afficheur", and
// the offline passage log and the reader clock on "Passage".
//
// The tools give the answers to a passage that the cards ask for (a display message, the
// playlist) through engine::PassageResponses.
//
// Each job is an operation with typed inputs and a typed result (ToolsResults.h), used by
// readerctl; the handlers under their documented names read their controls, call the
// operation and show its result.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "engine/PageSwitcher.h"
#include "engine/ReaderActions.h"
#include "engine/ResponseTimes.h"
#include "engine/RunOptions.h"
#include "engine/Subsystem.h"
#include "tools/PassageRecords.h"
#include "tools/ToolsResults.h"
#include "ui/Controls.h"

namespace tools {

// The job a playlist run is, whether a click or a card presented started it.
inline const QString kPlaylistJob = QStringLiteral("playlist");
// The job the read/write test is; it runs on timers, beyond its button's handler.
inline const QString kRwTestJob = QStringLiteral("test lecture/écriture");

// The card read/write test as it runs: its options, its counters so far, and the phase its
// timer runs next.
struct RwTestState {
    // Answers still expected; -1 when no test runs.
    int counter = -1;
    RwTestOptions options;
    // cWOk, cWErr, cROk, cRErr; the verdict once the test ended.
    RwTestResult result;
    int scheduledPhase = -1; // 0 stop, 1 write, 2 read; -1 nothing scheduled
    ui::Color lastReport;
    // The pattern written, as colon-hex text, that the next read must give back.
    QString pattern;
    // The address of the last write (0x30 ... 0xE8).
    int address = 0x30;
    // A second click on "Tests R/W": the test ends after the current command.
    bool stopRequested = false;
};

class ToolsPanel : public engine::Subsystem, public engine::PassageResponses {
    Q_OBJECT
public:
    // `runOptions`: the options a playlist run or a file transfer changes; `pages`: the page
    // that "50 read/write" shows; `actions`: the beep after a display command.
    ToolsPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
               engine::ModuleDirectory &modules, engine::MacExchange &macExchange, engine::ReaderActions &actions,
               engine::RunOptions &runOptions, engine::PageSwitcher &pages, QObject *parent = nullptr);

    // ===== "Tests" tab
    ui::TabSheet tsTests{this, "tsTests", "Tests"};
    // --- "Lecture Ecriture": the card read/write test.
    ui::Control gbReadWrite{this, "gbReadWrite", "Lecture Ecriture"};
    ui::Button bTestRW{this, "bTestRW", "Tests R/W"};
    ui::SpinEdit eNBRW{this, "eNBRW", 20, 1, 65535};
    ui::Edit edtRWMin{this, "edtRWMin", "$30"};
    ui::Edit edtRWMax{this, "edtRWMax", "$EF"};
    ui::CheckBox cbStopFail{this, "cbStopFail", "Arret si erreur", true};
    ui::CheckBox cbEndSound{this, "cbEndSound", "Son de fin", true};
    ui::Label cWOk{this, "cWOk", "0"};
    ui::Label cWErr{this, "cWErr", "0"};
    ui::Label cROk{this, "cROk", "0"};
    ui::Label cRErr{this, "cRErr", "0"};
    // One cell per card byte: row = high nibble, column = low nibble; the text of a cell
    // is its colour: "W" written, "G" compared ok, "R" error, "" not touched.
    ui::Grid rwGrid{this, "rwGrid", 16, 16};
    ui::CheckBox cbrwGrid{this, "cbrwGrid", "grille", true};
    ui::Timer TimerRW{this, "TimerRW", 10, false};

    // --- Echo test.
    ui::Control pEcho{this, "pEcho", "Echo"};
    ui::SpinEdit spnEchoCnt{this, "spnEchoCnt", 5, 0, 1000000};
    ui::SpinEdit spnEchoLen{this, "spnEchoLen", 50, 1, 255};
    ui::SpinEdit spnEchoDelay{this, "spnEchoDelay", 10, 0, 180000};
    ui::CheckBox cbEchoUDP{this, "cbEchoUDP", "UDP"};
    ui::Label lEchoOk{this, "lEchoOk", "0"};
    ui::Label lEchoErr{this, "lEchoErr", "0"};
    ui::CheckBox cbStopFailEcho{this, "cbStopFailEcho", "Arret si erreur", true};
    ui::Button btstEcho{this, "btstEcho", "Echo"};

    // --- Repeated UDP scan.
    ui::Control pUDP{this, "pUDP", "Scan UDP"};
    ui::SpinEdit spnUDP{this, "spnUDP", 5, 0, 1000000};
    ui::SpinEdit expectedReaders{this, "JvSpinEdit4", 1, 1, 254};
    ui::Label completeScans{this, "Label32", "0"};
    ui::Label incompleteScans{this, "Label33", "0"};
    ui::Label lastScanMac{this, "Label34", ""};
    ui::Button btstUDP{this, "btstUDP", "Scan UDP"};

    // --- Command loop.
    ui::Control pTestsBcl{this, "pTestsBcl", "Boucle"};
    ui::ComboBox cbTestsBclCde{this, "cbTestsBclCde"};
    ui::SpinEdit spnTestsBcl{this, "spnTestsBcl", 0, 0, 1000000};
    ui::SpinEdit spnTestsBclDelay{this, "spnTestsBclDelay", 50, 0, 180000};
    ui::Label lblBcl1{this, "lblBcl1", "0"};
    ui::Label lblBcl2{this, "lblBcl2", "0"};
    ui::Label lTestsCommande{this, "lTestsCommande", ""};
    ui::Label lTestsDatas{this, "lTestsDatas", ""};
    ui::Button btnTestsBcl{this, "btnTestsBcl", "Tests"};
    ui::Button btnFastTestsBcl{this, "btnFastTestsBcl", "Fast"};
    ui::Button btnTestsStop{this, "btnTestsStop", "Stop"};

    // --- Command playlist.
    ui::Grid sgCommandes{this, "sgCommandes", 50, 6};
    ui::Button btnLoadPL{this, "btnLoadPL", ""};
    ui::Button btnSavePL{this, "btnSavePL", ""};
    ui::Button btnCmdPlayList{this, "btnCmdPlayList", "Run"};

    // ===== "Chronos" tab
    ui::TabSheet tsChronos{this, "TabSheet9", "Chronos"};
    ui::ComboBox chronosFilter{this, "ComboBox1"};
    ui::Memo mChrono{this, "mChrono"};
    ui::LineChart JvChart1{this, "JvChart1"};
    ui::Button bMemList{this, "bMemList", "List"};
    ui::Button bMemExport{this, "bMemExport", "Export"};
    ui::Button bMemGraph{this, "bMemGraph", "Graph"};
    ui::Button chronosClear{this, "btn14", "Clear"};

    // ===== "Afficheur" tab
    ui::TabSheet tsAfficheur{this, "tsAfficheur", "Afficheur"};
    ui::Edit messageText{this, "Edit1", "Hello world !"};
    ui::Label lLen{this, "lLen", "13"};
    ui::ComboBox cBgColor{this, "cBgColor"};
    ui::SpinEdit messageSeconds{this, "JvSpinEdit2", 3, 1, 60};
    ui::Button bSendMsg{this, "bSendMsg", "Envoyer"};
    ui::Edit localFile{this, "JvFilenameEdit1", ""};
    ui::SpinEdit chunkSize{this, "JvSpinEdit3", 200, 1, 240};
    ui::Edit remotePath{this, "edit3", "custom\\"};
    ui::ProgressBar jpFile{this, "jpFile", 0};
    ui::Button bSendFile{this, "bSendFile", "Envoyer"};
    ui::Edit picturePath{this, "Edit2", "custom\\pub1.jpg"};
    ui::SpinEdit pictureSeconds{this, "JvSpinEdit1", 3, 1, 60};
    ui::Button bShowPict{this, "bShowPict", "Afficher"};
    ui::Button bDelFile{this, "bDelFile", "Supprimer"};

    // ===== "Passage" tab of the lower page control
    ui::TabSheet tsPassage{this, "tsPassage", "Passage"};
    ui::Memo mmoDegrade{this, "mmoDegrade"};
    ui::Button btnPassMem{this, "btnPassMem", "info mémoire"};
    ui::Button btnPassGet{this, "btnPassGet", "récupérer passages"};
    ui::Button btnPassRazLog{this, "btnPassRazLog", "raz log"};
    ui::Button btnPassRazUsr{this, "btnPassRazUsr", "raz user"};
    ui::Button btnPassReadRTC{this, "btnPassReadRTC", "lire datetime"};
    ui::Button btnPassWriteRTC{this, "btnPassWriteRTC", "ecrire datetime"};
    ui::DateTimeEdit edtPassDate{this, "edtPassDate"};
    ui::DateTimeEdit edtPassTime{this, "edtPassTime"};

    RwTestState rwTest;

    // ----- Card read/write test (RwTest.cpp, RwTestSteps.cpp)
    // The operation: the card check, then `pairs` writes read back and compared, to the end.
    RwTestResult RunRwTest(const RwTestOptions &options);
    void bTestRWClick();
    void N10readwrite1Click();
    void N50readwrite1Click();
    void TimerRWTimer();
    // The phases of the test; each judges the answer to its own command.
    void RndWrite();
    void RndRead();
    void StopRwTest();
    // The phase timer and the test's report in the grid.
    void ScheduleRwTestPhase(int phase);
    void RwTestReport(const ui::Color &color);
    bool rwTestRunning() const { return rwTest.counter >= 0; }
    // Menu items of the reader menu ("10 read/write", "50 read/write").
    void AddMenuItems(ui::PopupMenu &readerActions);
    // A card address typed as "$30" (hex) or "48"; none when unreadable.
    static std::optional<int> CardAddress(const QString &text);

    // ----- Echo, UDP scan, command loop (Loops.cpp)
    LoopResult Echo(const EchoOptions &options);
    // The command loop ("Tests", "Fast" with options.fast).
    LoopResult CommandLoop(const CommandLoopOptions &options);
    LoopResult btstEchoClick();
    LoopResult btstUDPClick();
    LoopResult btnTestsBclClick();
    LoopResult btnFastTestsBclClick();
    void btnTestsStopClick() { stopRequested_ = true; }
    // Every run of the tab (the loops, the read/write test, the playlist) ends after the
    // command under way, as "Stop" ends them.
    void StopRuns()
    {
        stopRequested_ = true;
        if (rwTestRunning())
            rwTest.stopRequested = true;
    }
    void spnEchoLenChange();
    // `count` bytes of 1 to 253.
    static QByteArray RandomBytes(int count);

    // ----- Playlist (Playlist.cpp)
    // The operation: the rows of `cells` (row 0 the header) run from top to bottom.
    PlaylistRun PlayList(const QList<QStringList> &cells, bool stopOnFailure);
    // Left button (right = false): "commandes.csv" after confirmation; right: a file chosen.
    void btnLoadPLMouseDown(bool right);
    void btnSavePLClick();
    // Runs the grid.
    PlaylistRun btnCmdPlayListClick();
    // Loads `path` into the grid (no question); false with the French reason in `error`
    // when it cannot be read (missing, larger than kPlaylistLimit).
    bool LoadPlaylist(const QString &path, QString *error = nullptr);
    bool SavePlaylist(const QString &path);
    // The default playlist file, "commandes.csv" in the current folder.
    QString playlistPath = QStringLiteral("commandes.csv");

    // ----- Chronos (Chronos.cpp)
    void TabSheet9Show();
    void bMemListClick();
    void bMemExportClick();
    void bMemGraphClick();
    void btn14Click();
    // The records the filter selects.
    QList<ResponseTimeRecord> FilteredRecords() const;
    // Writes the lines of mChrono to `path` (a temporary file renamed); false on failure.
    bool SaveChronoLines(const QString &path);

    // ----- Display (Display.cpp, DisplayFile.cpp)
    // The operations: a text shown (`background` 0 green, 1 red, 2 blue), a file stored, a
    // stored picture shown, a stored file deleted.
    DisplayResult ShowText(const QString &text, int background, int seconds);
    DisplayResult SendFile(const QString &localPath, const QString &remotePath, int chunkSize,
                           const ChunkProgress &progress = {});
    DisplayResult ShowPicture(const QString &path, int seconds);
    DisplayResult DeleteFile(const QString &path);
    void bSendMsgClick();
    bool bSendFileClick();
    bool bShowPictClick();
    bool bDelFileClick();
    void Edit1Change();
    void cBgColorChange();
    void JvFilenameEdit1Change();
    // The check before a picture or file command: true when the reader is confirmed.
    bool ReaderCheck();
    // engine::PassageResponses
    void ShowPassageMessage(bool granted) override;
    void RunPlaylist() override;

    // ----- Passage log and clock (Passages.cpp)
    // The operations: the memory counters, the passage download, the clock read and set.
    PassageMemory ReadPassageMemory();
    PassageDownload DownloadPassages();
    ClockRead ReadClock();
    ClockSet SetClock(const QDateTime &time);
    void btnPassMemClick();
    PassageDownload btnPassGetClick();
    void btnPassRazLogClick();
    void btnPassRazUsrClick();
    ClockRead btnPassReadRTCClick();
    // Whether the reader accepted the time; `sent` receives it.
    bool btnPassWriteRTCClick(QDateTime *sent = nullptr);

    // The options "Mode dégradé" and "avec log" as the last readout gave them.
    bool degradedMode = false;
    bool degradedLog = false;

signals:
    // The card read/write test stopped (its counters are final).
    void rwTestEnded();

private:
    // Memory read and write answers while the read/write test runs (RwTestSteps.cpp).
    engine::Step TestReadAnswer(const AnswerFrame &f, bool ok);
    engine::Step TestWriteAnswer(const AnswerFrame &f, bool ok);
    // The card check and the start of the test; a failure when no card answers.
    engine::Verdict StartRwTest(const RwTestOptions &options);
    // Runs the scheduled phase; false once the test has ended.
    bool RunRwTestPhase();
    void ShowRwGrid();
    void ShowRwCounters();
    ResponseTimes &responseTimes() const;
    // The double beep at the end of a loop of more than 25 (through the platform's speaker,
    // or a debug line where there is none).
    void EndSound(bool wanted, int initialCount);
    void AddDegrade(const QString &line) { mmoDegrade.append(line); }
    bool EraseMemory(quint8 p2, const QString &question, const QString &line, ui::Button &button);
    // The transfer of the planned chunks (DisplayFile.cpp).
    DisplayResult TransferFile(const QString &localPath, const QString &remotePath,
                               const QList<QByteArray> &chunks, int maximum, const ChunkProgress &progress);
    // The reader check as an operation: the failure names it. With "Bip" checked, one beep
    // judged on its own answer; unchecked, the outcome of the previous command.
    DisplayResult CheckReader();
    // A text shown, then, 100 ms later, the beep ("Envoyer", the passage message).
    DisplayResult ShowTextAndBeep(const QString &text, int background, int seconds);
    // One command of a loop and its answer; its response time goes into `result.times` (and
    // into the dataset of "Chronos" with `record`).
    engine::Answer TimedSend(const engine::Command &command, bool record, LoopResult &result);
    // The TCP socket is connected, the serial port open or a USB reader present.
    bool AnyLinkOpen() const;
    // "Tests" and "Fast": the command loop of the controls.
    LoopResult btnTestsBclRun(bool fast);

    engine::ReaderSelection &selection() const { return selection_; }
    engine::ModuleDirectory &modules() const { return modules_; }
    engine::MacExchange &macExchange() const { return macExchange_; }

    engine::ReaderSelection &selection_;
    engine::ModuleDirectory &modules_;
    engine::MacExchange &macExchange_;
    engine::ReaderActions &actions_;
    engine::RunOptions &runOptions_;
    engine::PageSwitcher &pages_;
    bool stopRequested_ = false;
    // A playlist runs: a card's passage (or a shortcut) starts no second run inside it.
    bool playlistRunning_ = false;
    // The read/write test's phases follow TimerRW (the window) or one another (readerctl).
    bool rwTimerDriven_ = true;
    // The MAC address the UDP echo goes to was checked usable (eMac not light red).
    bool macUsable_ = false;
};

} // namespace tools
