#pragma once
// Reader configuration: the configuration word and the card types ("Config" and "Config2"
// tabs), the strike times and LEDs, the presets, the authorised centres, the Bluetooth
// power levels, and the reader actions (beep, strike, restart, bootloader).
#include <QByteArray>

#include <array>
#include <optional>

#include "config/ConfigData.h"
#include "config/Operations.h"
#include "engine/ReaderActions.h"
#include "engine/Subsystem.h"
#include "ui/Controls.h"

namespace config {

class ConfigPanel : public engine::Subsystem, public engine::ReaderActions {
    Q_OBJECT
public:
    // `selection`: the reader chosen and its readout; `modules`: the IP readers' modules.
    ConfigPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                engine::ModuleDirectory &modules, QObject *parent = nullptr);

    // --- "Config" tab. Option boxes: each Tag is the bit number of the box in the
    // configuration word (see ConfigBits.h).
    ui::TabSheet tsConfig{this, "tsConfig", "Config"};
    std::array<ui::CheckBox *, 16> options{};
    // "cbCfg" + n, n = 1 to 16; nullptr otherwise.
    ui::CheckBox *cbCfg(int n) const { return n >= 1 && n <= 16 ? options[n - 1] : nullptr; }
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
    // Presets and their lights.
    ui::Button btnLectSHT{this, "btnLectSHT", "lecteur puce"};
    ui::Button btnLectTSP{this, "btnLectTSP", "lecteur tsp"};
    ui::Button btnLectEcran{this, "btnLectEcran", "lecteur écran"};
    ui::Led chipPresetLed{this, "JvLED1"};
    ui::Led turnstilePresetLed{this, "JvLED2"};
    ui::Led displayPresetLed{this, "JvLED3"};
    // Centres panel: one centre per line as four hex digits.
    ui::Label pCentres{this, "pCentres", "Liste des centres autorisés"};
    ui::Memo mCentres{this, "mCentres"};
    ui::Button bWriteCfg3{this, "bWriteCfg3", "Ecrire"};
    ui::Button bRazCentres{this, "bRazCentres", "RAZ"};

    // --- "Config2" tab: the card types.
    ui::TabSheet tsConfig2{this, "TabSheet6", "Config2"};
    ui::Label antennaBanner{this, "Label42", " · "};
    ui::Label pTypeCartes{this, "pTypeCartes"};
    ui::CheckGroup cbxgCCartes{this, "cbxgCCartes", "Type de cartes acceptés"};
    ui::Button bWriteCfg2{this, "bWriteCfg2", "Ecrire"};
    ui::Label cardTypesUnavailable{this, "Label19", "Non disponible pour cette version de lecteur"};

    // --- Reader actions: beep, strike, restart, bootloader.
    ui::Button bBips{this, "bBips", "2 Bips"};
    ui::Button bGache{this, "bGache", "Gache"};
    // Strike time and its unit ("Sec", "Mn"), pause before the strike command.
    ui::SpinEdit strikeTime{this, "JvSpinGache", 2, 1, 65535};
    ui::RadioGroup rgGacheMul{this, "rgGacheMul", "Gache"};
    ui::SpinEdit strikeDelay{this, "jvSpinDelaigache", 200, 0, 60000};
    // Strike when a card is presented: "aucune", "ok", "nok", "ok+aff", "nok+aff", "playlist".
    ui::RadioGroup rgGache{this, "rgGache", "Gache 2s au passage"};
    ui::CheckBox cbBip{this, "cbBip", "Bip", true};
    ui::Button bootloaderButton{this, "btn3", "Bootloader"};

    // --- "Bluetooth" tab: its log and the power levels of page 8.
    ui::TabSheet tsBluetooth{this, "tsBluetooth", "Bluetooth"};
    ui::Memo mmoBle{this, "mmoBle"};
    ui::SpinEdit bleHigh{this, "jvSpinBLE_H", 0, 0, 255};
    ui::SpinEdit bleLow{this, "jvSpinBLE_L", 0, 0, 255};
    // The levels as "$" + two hex digits.
    ui::Label Label43{this, "Label43", "$00"};
    ui::Label Label44{this, "Label44", "$00"};
    // "Range" 1 to 10: the high level is (11 - position)² + 74.
    ui::SpinEdit JvTrackBar1{this, "JvTrackBar1", 6, 1, 10};
    ui::Button btnGetLevelBLE{this, "btnGetLevelBLE", "lire"};
    ui::Button btnSetLevelBLEAA{this, "btnSetLevelBLEAA", "définir levels"};
    ui::Button btn7{this, "btn7", "AA activer ble"};

    // --- Numbering and Wi-Fi.
    ui::Button bNum{this, "bNum", "Numéroter"};
    // Empty at start: "SSID" and "Mot de passe" are what the empty fields show, never values.
    ui::Edit edtSSID{this, "edtSSID"};
    ui::Edit edtPassword{this, "edtPassword"};
    ui::Label Label39{this, "Label39", "Définir SSID (v6)"};

    // --- Operations: the jobs of the configuration with typed inputs and results, for the
    // handlers below, readerctl and the fleet. They read no control: what they write comes
    // as arguments. Each result is a success only when the reader confirmed every step.
    // Pages 0, 2, 1 and the centres (the absent ones are not written), then the read-back or
    // the restart. Every page is attempted; each failure is a line of the result.
    ConfigWrite WriteConfiguration(const ConfigValues &values);
    // The centres list (page 4): written, cleared ("FFFF" at its start), or nothing to do
    // (an empty list). A list that cannot be written is refused before anything is sent.
    CentresWrite WriteCentresList(const CentresList &list);
    // Numbers the reader a card is presented to (1 to 252); waits for the card in the card
    // dialog, then INS D7 to reader 0 and a Listage.
    Numbering NumberReader(int number);
    // The Bluetooth levels (page 8), through the relay of a gros/aa reader to its antenna.
    BleLevels ReadBleLevels();
    BleLevels SetBleLevels(int high, int low);
    // The Wi-Fi credentials (page 9); the password never appears in a log.
    WifiWrite SetWifi(const QString &ssid, const QString &password);
    // The reader actions.
    ReaderCommand Beep(int count);
    StrikeResult StrikeDoor(const StrikeRequest &request);
    ReaderCommand Reboot();
    ReaderCommand EnterBootloader();

    // --- What the controls hold, for the front ends (read only).
    // The configuration "Ecrire Config" would write now.
    ConfigValues ValuesFromControls() const;
    enum class Preset { Chip, Turnstile, Display };
    // The configuration a preset gives ("lecteur puce", "lecteur tsp", "lecteur écran"), for
    // the reader analysed: the LED letters and the centres list are those the controls hold.
    ConfigValues PresetValues(Preset preset) const;
    struct OptionBox {
        int n = 0;               // cbCfg n
        int bit = 0;             // its tag
        QString caption;         // as shown for the reader analysed
        QString designedCaption; // before any readout
        QString formName;
        bool enabled = true;
    };
    QList<OptionBox> OptionBoxes() const;
    // The caption of the "Location" box for the reader analysed.
    QString LocationCaption() const { return cbLocation.caption(); }
    // The card types word with the "Location" rule of cbxgCCartesClick applied: while the box
    // reads "Location", card type 2 or any type from 5 on sets bit 12.
    quint16 WithLocationRule(quint16 cardTypes) const;
    // The firmware build of the reader analysed.
    int readerBuild() const;

    // Adds the configuration's items to the reader actions menu and the manual command menu.
    void AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands);
    // The hints of the option boxes: their bit (start-up).
    void ShowConfigBitHints();

    // --- Configuration word and writing (ConfigWord.cpp, WriteConfig.cpp)
    // Page 0 from the controls into eDataCfg.
    void ComposeConfigData();
    // Resets the configuration controls (before a readout, a preset, a numbering, an update).
    void ClearConfigDisplay();
    // "Ecrire Config", "Ecrire": pages 0, 2 and 1, the centres, then read back or reboot.
    // Whether every step was confirmed (false: not started, a command waits).
    bool bWriteCfgClick();
    // Shared click handler of cbCfg1 to cbCfg16.
    void cbCfg1Click();
    void rgMifareClick();
    void cbxgCCartesClick();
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
    // Centres (Centres.cpp): writes (or clears) the list; false when a write failed or the
    // list was refused.
    bool WriteCentres(bool clear);
    void bWriteCfg3Click();
    void bRazCentresClick();
    void RazCentres1Click();
    // Radio settings (Radio.cpp): the Bluetooth power levels (page 8), directly or through
    // the reader's relay to its active antenna; the emergency activation of an antenna's
    // Bluetooth; the Wi-Fi credentials (page 9).
    void btnGetLevelBLEClick();
    void jvSpinBLE_HChange();
    void jvSpinBLE_LChange();
    void JvTrackBar1Change();
    // Whether the reader accepted the levels.
    bool btnSetLevelBLEAAClick();
    void btn7Click();
    // Whether the reader accepted the credentials (false: nothing sent or refused).
    bool Label39Click();

    // --- Numbering (Numbering.cpp)
    // The numbers a reader can be given: 1 to 128 for a reader, 129 to 252 for the active
    // antenna of reader n - 128.
    static bool NumberAccepted(int number);
    // Numbers the reader a card is presented to; whether the reader took the new number.
    bool bNumClick();
    // After an update: the configuration proposed for the new firmware, not written.
    void ProposeFreshConfiguration(int build);
    // The last readout got every page, or lost some: "Ecrire Config" and "Ecrire" write
    // back what the window shows, so they wait for a complete readout.
    void ShowReadoutComplete(bool complete);

    // --- Reader actions (ReaderActions.cpp)
    // Makes the reader beep `count` times when "Bip" is checked; whether it accepted.
    bool BeepReader(int count) override;
    bool BeepWanted() const override { return cbBip.checked(); }
    // The strike that answers a passage: at once, with the time of "Temps de gache".
    bool Strike(bool refused) override;
    engine::PassageChoice passageChoice() const override;
    // The strike time byte of INS 34 for a time in the unit chosen in rgGacheMul.
    quint8 StrikeTimeByte(int time) const;
    void bBipsClick();
    // The strike; whether the reader accepted it.
    bool bGacheClick();
    void JvSpinGacheChange();
    // Announces the strike the choices give (for the server's "Gache").
    void ShowStrikeChoice();
    bool reboot1Click();
    bool bootloader1Click();
    // A playlist run starts: no beep after a command ("Bip" unchecked).
    void QuietRun();
    // Items of pmCommandes that prepare a manual command without sending it.
    void Bip1Click();
    void Gache1sok1Click();
    void Gache0snok1Click();

private:
    engine::ReaderSelection &selection() const { return selection_; }
    engine::ModuleDirectory &modules() const { return modules_; }
    void CreateConfigForm();
    void ConnectEvents();
    void ShowConfigWords(quint16 cardTypes, quint16 configWord);
    // The last line of "Ecrire Config": written or not, and what the read-back found changed
    // (the words of page 0 as the reader gave them back; none when it was not read).
    QString WriteVerdictLine(const ConfigWrite &result, const ConfigValues &written,
                             const std::optional<std::pair<quint16, quint16>> &readBack) const;
    // Captions and controls that follow the kind and build of the reader analysed.
    void ShowIdentity(const ReaderIdentity &identity);
    // The LED letters as three bytes; fewer than three letters are refused in both logs.
    std::optional<QByteArray> LedPage(const QString &letters);
    void LightOnly(const ui::Led &lit);
    void PresetThenWrite(ui::Button &preset);
    // "Ecrire Config", "Ecrire" and "Numéroter" as the reader commands' availability, the
    // last readout and a running update allow.
    void EnableReaderButtons();
    // Opens the selected reader's link before a job's commands; false, with the job failed
    // on `step`, when it is not usable (the link reports why).
    bool PrepareLink(engine::Verdict &job, const QString &step);
    // The levels read on the link as it is (the readout's own read) or after opening it.
    BleLevels ReadBleLevelsOnLink();
    void GetBleLevels(bool prepareLink);

    bool commandsAvailable_ = true;
    bool readoutComplete_ = true;
    bool updateLocked_ = false;

    engine::ReaderSelection &selection_;
    engine::ModuleDirectory &modules_;
};

} // namespace config
