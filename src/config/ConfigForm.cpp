// The configuration controls as designed: tags, items, ranges, defaults, the connections of
// their events to the handlers, the answers the configuration handles, and what it shows of
// the readout.
#include "config/ConfigBits.h"
#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"

namespace config {

QString ConfigBitHint(int bit)
{
    // Shows the bit counted from 1 next to its power of two. Bit 12 gives "bit 13 (2^12 =
    // 0x1000)".
    return QStringLiteral("bit %1 (2^%2 = 0x%3)").arg(bit + 1).arg(bit).arg(HexByte(1 << bit, 4));
}

ConfigPanel::ConfigPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                         engine::ModuleDirectory &modules, QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("config"), parent),
      selection_(selection),
      modules_(modules)
{
    // The controls have to exist before ConnectEvents connects events to them.
    CreateConfigForm();
    ConnectEvents();
}

void ConfigPanel::CreateConfigForm()
{
    edtSSID.setPlaceholder(QStringLiteral("SSID"));
    edtPassword.setPlaceholder(QStringLiteral("Mot de passe"));
    edtPassword.setSecret(true);
    for (int i = 0; i < 16; ++i) {
        const ConfigBit &b = kConfigBits[i];
        // The boxes are built in table order, but each one's tag is its bit. cbCfg12 therefore
        // carries 12 and cbCfg13 carries 11.
        options[i] = new ui::CheckBox(this, QString::fromLatin1(b.formName), QString::fromUtf8(b.caption));
        options[i]->setTag(b.bit);
        // All sixteen boxes share one handler, so the handler has to tell them apart by the
        // sender.
        connect(options[i], &ui::Control::clicked, this, &ConfigPanel::cbCfg1Click);
    }
    cbCfg(16)->setEnabled(false);
    // Tag 16 is outside the 0 to 15 range of the configuration word's bits.
    cbCfgL.setTag(kExtraPageTag);
    cbCfgG.setTag(kExtraPageTag);

    // The items come from CardTypeItems, so item i is card type bit i.
    cbxgCCartes.setItems(CardTypeItems());
    cbxgCCartes.setColumns(2);
    connect(&cbxgCCartes, &ui::Control::clicked, this, &ConfigPanel::cbxgCCartesClick);

    rgMifare.setItems({QStringLiteral("CB"), QStringLiteral("1k")});
    rgMifare.setItemIndex(0);
    rgMifare.setColumns(2);
    connect(&rgMifare, &ui::Control::clicked, this, &ConfigPanel::rgMifareClick);

    eLeds.setMaxLength(3);
    eDataCfg.setReadOnly(true);
    mCentres.setWordWrap(false);
    mmoBle.setReadOnly(true);

    const std::pair<ui::Control *, void (ConfigPanel::*)()> buttons[] = {
        {&btnLEDs, &ConfigPanel::btnLEDsClick},       {&btnLectSHT, &ConfigPanel::btnLectSHTClick},
        {&btnLectTSP, &ConfigPanel::btnLectTSPClick}, {&btnLectEcran, &ConfigPanel::btnLectEcranClick},
        {&bWriteCfg3, &ConfigPanel::bWriteCfg3Click}, {&bRazCentres, &ConfigPanel::bRazCentresClick},
        {&bBips, &ConfigPanel::bBipsClick},           {&btnGetLevelBLE, &ConfigPanel::btnGetLevelBLEClick},
    };
    for (const auto &[control, handler] : buttons)
        connect(control, &ui::Control::clicked, this, handler);
    for (ui::Button *write : {&bWriteCfg, &bWriteCfg2})
        connect(write, &ui::Control::clicked, this, [this] { bWriteCfgClick(); });
    connect(&bGache, &ui::Control::clicked, this, [this] { bGacheClick(); });
    connect(&bNum, &ui::Control::clicked, this, [this] { bNumClick(); });
    connect(&Label39, &ui::Control::clicked, this, [this] { Label39Click(); });
    connect(&btnSetLevelBLEAA, &ui::Control::clicked, this, [this] { btnSetLevelBLEAAClick(); });
    connect(&btn7, &ui::Control::clicked, this, &ConfigPanel::btn7Click);
    btn7.setHint(QStringLiteral(
        "Dépannage : envoi config simple avec ble activé à l'antenne active (gros V5-81 mini)"));
    btn7.setShowHint(true);
    connect(&bleHigh, &ui::SpinEdit::valueChanged, this, &ConfigPanel::jvSpinBLE_HChange);
    connect(&bleLow, &ui::SpinEdit::valueChanged, this, &ConfigPanel::jvSpinBLE_LChange);
    connect(&JvTrackBar1, &ui::SpinEdit::valueChanged, this, &ConfigPanel::JvTrackBar1Change);
    connect(&bootloaderButton, &ui::Control::clicked, this, [this] { bootloader1Click(); });

    // The second configuration tab shows its banner when it is shown.
    connect(&tsConfig2, &ui::TabSheet::shown, this, &ConfigPanel::TabSheet6Show);

    // Reader actions.
    rgGacheMul.setItems({QStringLiteral("Sec"), QStringLiteral("Mn")});
    rgGacheMul.setItemIndex(0);
    rgGacheMul.setColumns(2);
    rgGache.setItems({QStringLiteral("aucune"), QStringLiteral("ok"), QStringLiteral("nok"),
                      QStringLiteral("ok+aff"), QStringLiteral("nok+aff"), QStringLiteral("playlist")});
    rgGache.setItemIndex(1);
    cbBip.setHint(QStringLiteral("Bip après une commande"));
    cbBip.setShowHint(true);
    connect(&strikeTime, &ui::SpinEdit::valueChanged, this, &ConfigPanel::JvSpinGacheChange);
    connect(&rgGacheMul, &ui::Control::clicked, this, &ConfigPanel::JvSpinGacheChange);
    // Called once here so that what depends on the strike controls matches their initial values
    // before any change.
    JvSpinGacheChange();
    // The strike of the server's "Gache" follows these controls.
    for (ui::RadioGroup *choice : {&rgGache, &rgGacheMul})
        connect(choice, &ui::RadioGroup::itemIndexChanged, this, &ConfigPanel::ShowStrikeChoice);
    connect(&strikeTime, &ui::SpinEdit::valueChanged, this, &ConfigPanel::ShowStrikeChoice);
    // Likewise shows the initial strike choice, "ok" in seconds.
    ShowStrikeChoice();
    // The card read/write test: no strike at a passage while it runs, "ok" after it.
    connect(&events(), &engine::Events::readWriteTestRunning, this,
            [this](bool running) { rgGache.setItemIndex(running ? 0 : 1); });

    // Answers of the configuration commands.
    router().acknowledge({0x01, 0x34, 0x37});
    router().handle({0xA9}, [this](const AnswerFrame &, bool ok) {
        // A failed A9 is logged but still returns Next, so the sequence goes on to its next step.
        if (!ok)
            LogMain(QStringLiteral("Erreur écriture configuration"));
        return engine::Step::Next;
    });
    router().handle({0xD7}, [this](const AnswerFrame &f, bool ok) {
        // A failed D7 stops the sequence. On success the numbering data is logged in colon hex.
        if (!ok)
            return engine::Step::Stop;
        LogDebug(QStringLiteral("-Numérotation lecteur ") + BytesToColonHex(f.data()));
        return engine::Step::Next;
    });
}

void ConfigPanel::AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands)
{
    const std::tuple<const char *, const char *, void (ConfigPanel::*)()> items[] = {
        {"Cfglecteurpuce1", "Cfg lecteur puce", &ConfigPanel::Cfglecteurpuce1Click},
        {"Cfglecteurtsp1", "Cfg lecteur tsp", &ConfigPanel::Cfglecteurtsp1Click},
        {"Cfglecteurcran1", "Cfg lecteur écran", &ConfigPanel::Cfglecteurcran1Click},
        {"RazCentres1", "Raz Centres", &ConfigPanel::RazCentres1Click},
    };
    // addItem returns the new item, so each item is connected as soon as it is created.
    connect(&readerActions.addItem(QStringLiteral("reboot1"), QStringLiteral("reboot")),
            &ui::Control::clicked, this, [this] { reboot1Click(); });
    connect(&readerActions.addItem(QStringLiteral("bootloader1"), QStringLiteral("bootloader")),
            &ui::Control::clicked, this, [this] { bootloader1Click(); });
    for (const auto &[name, caption, handler] : items)
        connect(&readerActions.addItem(QString::fromLatin1(name), QString::fromUtf8(caption)),
                &ui::Control::clicked, this, handler);

    // Manual commands prepared in the command fields, not sent.
    const std::tuple<const char *, const char *, void (ConfigPanel::*)()> prepared[] = {
        {"Bip1", "Bip", &ConfigPanel::Bip1Click},
        {"Gache1sok1", "Gache 1s ok", &ConfigPanel::Gache1sok1Click},
        {"Gache0snok1", "Gache 0s nok", &ConfigPanel::Gache0snok1Click},
    };
    for (const auto &[name, caption, handler] : prepared)
        connect(&commands.addItem(QString::fromLatin1(name), QString::fromLatin1(caption)),
                &ui::Control::clicked, this, handler);
}

void ConfigPanel::ShowConfigBitHints()
{
    for (ui::CheckBox *box : options) {
        box->setShowHint(true);
        // The hint comes from the tag and not from the box's position. cbCfg12 shows "bit 13" and
        // cbCfg13 shows "bit 12".
        box->setHint(ConfigBitHint(box->tag()));
    }
}

void ConfigPanel::ConnectEvents()
{
    // One job at a time: while a job runs, none of these starts.
    HoldWhileJobsRun({&bWriteCfg, &bWriteCfg2, &bWriteCfg3, &bRazCentres, &btnGetLevelBLE, &btnSetLevelBLEAA, &btn7,
                      &bNum, &Label39, &btnLEDs});
    engine::Events &e = events();
    connect(&e, &engine::Events::readerDisplayReset, this, &ConfigPanel::ClearConfigDisplay);
    connect(&e, &engine::Events::updateControlsLocked, this, [this](bool locked) {
        // Remembered for the commandsAvailable handler, which must not enable bNum during an
        // update.
        updateLocked_ = locked;
        bNum.setEnabled(!locked);
        btnLEDs.setEnabled(!locked);
    });
    connect(&e, &engine::Events::freshConfigurationProposed, this, &ConfigPanel::ProposeFreshConfiguration);
    connect(&e, &engine::Events::readoutStarted, this, [this] {
        ClearConfigDisplay();
        // Nothing of the previous reader stays: what its pages gave goes too.
        eLeds.setText(QString());
        mCentres.clear();
        eDataCfg.setText(QString());
        bleHigh.setValue(0);
        bleLow.setValue(0);
    });
    connect(&e, &engine::Events::configWordsRead, this, &ConfigPanel::ShowConfigWords);
    connect(&e, &engine::Events::strikeTimesRead, this, [this](int strike1, int strike2) {
        eGache1.setValue(strike1);
        eGache2.setValue(strike2);
    });
    connect(&e, &engine::Events::ledsRead, &eLeds, &ui::Edit::setText);
    connect(&e, &engine::Events::centresRead, this, [this](const QStringList &centres) {
        mCentres.clear();
        for (const QString &c : centres)
            mCentres.append(c);
    });
    connect(&e, &engine::Events::blePowerRead, this, [this](int high, int low) {
        bleHigh.setValue(high);
        bleLow.setValue(low);
    });
    connect(&e, &engine::Events::pageDone, this, [this] { cbCfgL.setChecked(false); });
    connect(&e, &engine::Events::identityShown, this, &ConfigPanel::ShowIdentity);
    connect(&e, &engine::Events::commandsAvailable, this, [this](bool enabled) {
        commandsAvailable_ = enabled;
        btnLEDs.setEnabled(enabled);
        EnableReaderButtons();
        // "Numéroter": not for a reader in its bootloader, nor while an update runs.
        bNum.setEnabled(enabled && !selection().IsBootloader() && !updateLocked_);
        const int build = selection().identity().build;
        // Both tests are strict, so a reader with build exactly 500 shows neither the card types
        // panel nor its notice.
        pTypeCartes.setVisible(build > 500);
        cardTypesUnavailable.setVisible(build < 500);
    });
    connect(&e, &engine::Events::configurationRead, this, [this] {
        const ReaderIdentity &id = selection().identity();
        // For example, a KIND_GROS reader with build 591 and cbCfg(3) checked, or a KIND_GROS_AA
        // reader with build 581 and antenna build 563, gets its BLE levels read.
        if ((cbCfg(3)->checked() && id.kind == KIND_GROS && id.build >= 591) ||
            (id.kind == KIND_GROS_AA && id.build >= 581 && id.antennaBuild >= 563))
            GetBleLevels(false); // the readout's link
    });
    connect(&e, &engine::Events::readoutEnded, this, [this] { BeepReader(1); });
    connect(&e, &engine::Events::readerChosen, this, [this] {
        // A newly chosen reader starts with all three preset LEDs off.
        for (ui::Led *led : {&chipPresetLed, &turnstilePresetLed, &displayPresetLed})
            led->setActive(false);
    });
}

void ConfigPanel::ShowIdentity(const ReaderIdentity &id)
{
    // The same build decides each pair. Build 450 shows btnLectSHT and its LED, build 500 hides
    // them, and the display pair needs build 401 or more.
    for (ui::Control *c :
         {static_cast<ui::Control *>(&btnLectSHT), static_cast<ui::Control *>(&chipPresetLed)})
        c->setVisible(id.build < 500);
    for (ui::Control *c :
         {static_cast<ui::Control *>(&btnLectEcran), static_cast<ui::Control *>(&displayPresetLed)})
        c->setVisible(id.build > 400);
    // The centres panel appears from build 418.
    pCentres.setVisible(id.build > 417);
    // Captions of four option boxes depend on the reader kind and build.
    const OptionCaptions captions = CaptionsFor(id.kind, id.build);
    cbLocation.setCaption(captions.cbLocation);
    cbCfg(3)->setCaption(captions.cbCfg3);
    cbCfg(14)->setCaption(captions.cbCfg14);
    cbCfg(6)->setCaption(captions.cbCfg6);
    cardTypesUnavailable.setVisible(id.build < 500);
}

void ConfigPanel::ShowReadoutComplete(bool complete)
{
    readoutComplete_ = complete;
    EnableReaderButtons();
}

void ConfigPanel::EnableReaderButtons()
{
    // Writing needs both available commands and a complete readout. Both handlers call this, so
    // whichever arrives last decides.
    const bool write = commandsAvailable_ && readoutComplete_;
    bWriteCfg.setEnabled(write);
    bWriteCfg2.setEnabled(write);
}

} // namespace config
