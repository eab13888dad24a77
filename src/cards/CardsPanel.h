#pragma once
// Cards: the card and passage events the readers send (a card presented, removed, a
// barcode, a Bluetooth identifier, the turnstile counters) and what the "Carte Client/Admin"
// tab shows of them; the card memory (presence, the card image, the full read and write,
// the grid window); the client, locker and administrator cards; the configuration cards
// and the encoding of blank Mifare cards.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "cards/CardJobs.h"
#include "cards/ConfigCard.h"
#include "cards/PassageLayouts.h"
#include "cards/TfrmCCGrid.h"
#include "engine/Later.h"
#include "engine/Subsystem.h"
#include "ui/Controls.h"

namespace engine {
class AutoSynchronisation;
}

namespace cards {

// The card memory being read in full (256 bytes), and where the next read goes.
struct CardReadState {
    QByteArray image = QByteArray(256, '\0');
    // -1 no full read; 0 to 240: offset of the next 16 bytes; 255: the next read is the
    // 8-byte serial number.
    int fullReadOffset = -1;
    // 0 none; 32, 64, 160, 176: the card field whose read answer fills the client-card boxes.
    int fieldReadSelector = 0;
};

// The client-card fields decoded from a field read, before they go to the page.
struct CardFieldValues {
    QString nom;
    QString prenom;
    QString acces;
    QDateTime dateAcces;
    int seances = 0;
};

struct State {
    CardReadState card;
    CardFieldValues cardFields;
    // Locker number: 0 none, -1 a locker read is pending, otherwise the last locker number.
    int lockerNumber = 0;
    // Six bytes to compare with the next read of the indices, or empty.
    QByteArray expectedIndices;
    // The Mifare encoding run was asked to stop; the cards it encoded and failed.
    bool encodeStop = false;
    int encoded = 0;
    int encodeFailures = 0;
    // The card address range of the read/write test the last card event chose.
    QString rwMin = QStringLiteral("$30");
    QString rwMax = QStringLiteral("$EF");
};

// One event of a reader as the cards show it (readerctl watch prints these).
struct CardEventReport {
    enum class Kind { Insertion, Barcode, Removed, Fmi, Bluetooth };
    Kind kind = Kind::Insertion;
    quint8 number = 0;
    Passage passage;      // insertion and barcode
    QString indices;      // the index values text, "n/a"
    int fmi[2] = {0, 0};  // FMI counts of both directions
    QByteArray bluetooth; // the Bluetooth identifier
};

class CardsPanel : public engine::Subsystem {
    Q_OBJECT
public:
    // `autoSynchronisation`: what "Init" and "Fin" of the reader encoding switch; `actions`:
    // the beeps and the strike of a passage; `passageResponses`: the display message and
    // the playlist of a passage (the diagnostics', created after the cards).
    CardsPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
               engine::ReaderActions &actions, const engine::Later<engine::PassageResponses> &passageResponses,
               engine::AutoSynchronisation &autoSynchronisation, QObject *parent = nullptr);
    ~CardsPanel() override;

    // --- "Carte Client/Admin" tab: the card presented or read.
    ui::TabSheet tsClientCard{this, "TabSheet5", "Carte Client/Admin"};
    ui::Edit eCentre{this, "eCentre", "0000"};
    ui::SpinEdit eIndice{this, "eIndice", 1, 1, 65535};
    ui::Edit eAcces{this, "eAcces"};
    ui::Edit eNom{this, "eNom"};
    ui::Edit ePrenom{this, "ePrenom"};
    ui::DateTimeEdit eDateAcces{this, "eDateAcces"};
    ui::SpinEdit ePoints{this, "ePoints", 0, 0, 65535};
    ui::SpinEdit eSeances{this, "eSeances", 0, 0, 16};
    ui::Label cardIdLabel{this, "Label13"};
    // "Client" group.
    ui::Button bReadCard{this, "bReadCard", "Lecture carte"};
    ui::Button bWriteCard{this, "bWriteCard", "Ecriture carte"};
    // "Carte Admin" group: the caption of the button is written on the card.
    ui::Button bDoucheAdm{this, "bDoucheAdm", "Douches"};
    ui::Button adminCupboard{this, "btn8", "Placard"};
    ui::Button adminLocker{this, "btn9", "Armoire"};
    // What a passage does besides the page.
    ui::CheckBox cbCardId{this, "cbCardId", "ID carte"};
    ui::CheckBox cbChkInd{this, "cbChkInd", "Verification indices"};
    ui::CheckBox cbCasier{this, "cbCasier", "Num Casier"};
    ui::CheckBox cbCorrPts{this, "cbCorrPts", "Correction CHK points"};

    // --- "Carte de Configuration" group.
    ui::SpinEdit eCCNumLectr{this, "eCCNumLectr", 1, 0, 65535};
    ui::RadioGroup rgCCAppli{this, "rgCCAppli", "appli"};
    ui::SpinEdit eCCVerMapp{this, "eCCVerMapp", 1, 0, 255};
    ui::RadioGroup rgCCType{this, "rgCCType", "Type"};
    ui::SpinEdit eCCVerCard{this, "eCCVerCard", 1, 0, 255};
    ui::CheckGroup cbxgCCConfig{this, "cbxgCCConfig", "Configuration"};
    ui::SpinEdit eCCLibAuto{this, "eCCLibAuto", 180, 0, 65535};
    ui::Label pointsLabel{this, "Label16", "Points : 0"};
    ui::Button bCarteConfig{this, "bCarteConfig", "Créer carte"};
    ui::Button bAffGrille{this, "bAffGrille", "aff grille"};

    // --- Encoding: the page control "pcEncod" and its tabs "Encod. MF" and "Encod. mini".
    ui::PageControl pcEncod{this, "pcEncod"};
    ui::TabSheet tsEncodMF{this, "tsEncodMF", "Encod. MF"};
    ui::SpinEdit edtEncodCentre{this, "edtEncodCentre", 1000, 1000, 9999};
    ui::SpinEdit edtEncodQte{this, "edtEncodQte", 1, 0, 9999};
    ui::Label lblEncodMF_Info{this, "lblEncodMF_Info", ". . . . . . . . . . ."};
    ui::Button btnEncodMF{this, "btnEncodMF", "Encoder"};
    ui::Button bRAZMF{this, "bRAZMF", "Raz"};
    ui::TabSheet tsEncodMini{this, "tsEncodMini", "Encod. mini"};
    ui::Button btnEncoder{this, "btnEncoder", "Encoder carte"};
    ui::Button btnRestEncod{this, "btnRestEncod", "Désencoder"};
    ui::Label encodeStatus{this, "Label31"};
    ui::Button syncOff{this, "btn10", "Init"};
    ui::Button syncOn{this, "btn11", "Fin"};

    // --- Main window: "Carte?".
    ui::Button bCartePres{this, "bCartePres", "Carte?"};
    // The points correction after a card whose points failed their check (1 s, stopped).
    ui::Timer TimerRWPts{this, "TimerRWPts", 1000, false};

    State state;

    // The grid window, created by the first "aff grille" (or a full read or write from the
    // command line) and kept; null before.
    TfrmCCGrid *grid() const { return grid_.get(); }
    TfrmCCGrid &OpenCardGrid();
    // Shows the grid window (modeless). Unset: nothing is shown.
    std::function<void(TfrmCCGrid &)> ShowCardGrid;

    // Adds "RAZ Casier" to the reader actions menu, "Carte?" and "Read 8o@0" to the manual
    // command menu.
    void AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands);

    // --- The card jobs (the handlers below wrap them: they read their controls, call the
    // job and show its result). Each job checks that a card is there first.
    // The presence command (CardJobs.cpp).
    CardPresence CheckCardPresent();
    // A presence command every 200 ms until a card is there, for `seconds` at most.
    CardPresence WaitCardPresent(int seconds);
    // The sixteen blocks read (into the card image) or written.
    FullCardResult ReadWholeCard();
    FullCardResult WriteWholeCard(const QByteArray &image);
    // "Raz", "RAZ Casier", "Encoder carte" / "Désencoder".
    CardErase EraseCard();
    LockerReset ResetLocker();
    ReaderEncoding EncodeOnReader(bool encode);
    // The client and administrator cards (ClientCardJobs.cpp).
    ClientCardRead ReadClientCard();
    ClientCardWrite WriteClientCard(const ClientCardFields &fields);
    AdminCardResult WriteAdminCard(const QString &code, const QString &caption);
    // "Créer carte" (ConfigCards.cpp): nothing is written unless the centre is a code of four
    // digits and the card's serial number was read.
    ConfigCardResult WriteConfigCard(const ConfigCardFields &fields);
    // "Encod. MF" (Encoding.cpp): `count` cards for `centre`; each status of the run goes to
    // `status`. StopEncoding() ends the run at its next wait. Only "carte absente" is waited
    // out: a reader that refuses the presence command or does not answer it ends the run.
    EncodeBatch EncodeMifareCards(int centre, int count, const EncodeStatus &status);
    void StopEncoding();
    // The card events are handled with these options instead of the boxes of the tab and the
    // configuration's answer to a passage (readerctl card watch).
    void WatchEvents(const PassageOptions &options);

    // --- Events (CardEvents.cpp)
    void CardEvent(const AnswerFrame &frame);
    void CardRemovedEvent(const AnswerFrame &frame);
    void FmiCountersEvent(const AnswerFrame &frame);
    void BarcodeEvent(const AnswerFrame &frame);
    void BluetoothEvent(const AnswerFrame &frame);
    // What the client-card page, the logs and the notification show of a card or barcode
    // event; the index values (sets eIndice); the answer to the passage chosen in the
    // configuration ("Gache 2s au passage"); the indices check and the colours of the
    // client modes after a card event; the page after a card is taken away; the fields a
    // client-card read filled.
    void AffichageInfosPassage(const AnswerFrame &frame);
    QString ParseIndices(const AnswerFrame &frame);
    void PassageAction(bool withDisplay);
    void CardEventChecks(const AnswerFrame &frame);
    void ClearCardPage();
    void CardFieldRead(int selector);
    // The digits of the centre display: blue above 0, red otherwise.
    void ShowCentreColour();

    // --- Card memory access (CardAccess.cpp, CardGrid.cpp)
    // The presence command for a handler; with `message`, "Aucune carte présente" when there
    // is none. The answer's status tells the kind of card.
    engine::Answer CardPresent(bool message);
    void bCartePresClick();
    // Waits for a card under the card-wait dialog (a presence command on each of its ticks,
    // `ticks` ticks of 200 ms at most); the answer to the last presence command.
    engine::Answer WaitForCard(int ticks);
    void Carte1Click();
    void Read8o01Click();
    void bAffGrilleClick();
    FullCardResult bReadFullCardClick();
    FullCardResult bWriteFullCardClick();
    void ResetImage();
    void ImageToGrid();
    // Grid to image ("fill array /g"); cells that are not hex bytes count 00 and are named
    // in the main log.
    void GridToImage();
    void UpdateCheckIndicator();
    void SaveGridDump();
    void LoadGridDump();
    // The grid's text form to and from a file (written through a temporary file); the
    // French error, empty on success.
    QString SaveGridTo(const QString &path);
    QString LoadGridFrom(const QString &path);

    // --- Client, locker and administrator cards (ClientCard.cpp)
    bool bReadCardClick();
    bool bWriteCardClick();
    void TimerRWPtsTimer();
    bool RAZCasier1Click();
    // "Douches", "Placard", "Armoire": `caption` is written on the card.
    bool bDoucheAdmClick(const QString &caption);
    void eCentreDblClick();
    void ePointsChange();
    void Label16MouseEnter();
    void Label16MouseLeave();
    void TabSheet5Show();

    // --- Configuration cards (ConfigCards.cpp)
    ConfigCardFields ConfigCardControls() const;
    // Builder ("fill array /c"): false when the card's serial number was needed and no card
    // was there.
    bool BuildConfigCardImage();
    // Loader ("use array").
    void UseArray();
    bool bCarteConfigClick();
    void rgCCTypeClick();

    // --- Encoding (Encoding.cpp)
    void btnEncodMFClick();
    bool btnEncoderClick();
    bool btnRestEncodClick();
    void btn10Click();
    void btn11Click();
    void bRAZMFClick();

signals:
    // A reader event was shown (after its handling).
    void cardEventShown(const cards::CardEventReport &report);

private:
    engine::ReaderSelection &selection() const { return selection_; }
    void CreateCardsForm();
    // The full read or write of the sixteen blocks (the grid's buttons).
    FullCardResult FullCardTransfer(bool write, const QByteArray &image);
    // The time, the beep and the blocks in error of a full read or write.
    void ShowFullTransfer(const FullCardResult &result, bool write);
    // The presence step of a job: false when no card is there (the job failed with its
    // reason); the job is left as it is otherwise.
    bool CardThere(CardJob &job, CardPresence *presence = nullptr);
    // The serial number (8 bytes at 0x00) from the answer to its own read.
    std::optional<QByteArray> ReadSerialNumber(engine::Verdict &verdict);
    // Shows a job that failed: the warning "Aucune carte présente", or its reason in the
    // main log.
    void ShowFailure(const CardJob &job);
    // The options the card events follow: the watch's, or the boxes and the configuration.
    PassageOptions EventOptions() const;
    void ConnectGrid(TfrmCCGrid &grid);
    engine::Answer ReadCard(int address, int count);
    engine::Answer WriteCard(int address, const QByteArray &bytes);
    // One read answer, as a read command left it: a locker read or an indices check that
    // got no answer is no longer pending.
    void ForgetPendingRead(const engine::Answer &answer);
    bool ReaderEncodingClick(ui::Button &button, bool encode);
    // One card of the run; false when the run ends (stopped, or the reader failed).
    bool EncodeOneCard(const QString &centre, EncodeBatch &batch,
                       const std::function<void(const QString &)> &status);
    void RestoreEncodingIdle();

    // Memory read answers (CardMemory.cpp): the full read, the locker and the indices
    // check come first; then the field read, once the read/write test has passed on it.
    engine::Step CardReadAnswer(const AnswerFrame &f, bool ok);
    engine::Step FieldReadAnswer(const AnswerFrame &f, bool ok);

    engine::ReaderSelection &selection_;
    engine::ReaderActions &actions_;
    const engine::Later<engine::PassageResponses> &passageResponses_;
    engine::AutoSynchronisation &autoSynchronisation_;
    std::optional<PassageOptions> watchOptions_;
    std::unique_ptr<TfrmCCGrid> grid_;
};

} // namespace cards
