// The configuration controls without a reader: tags and hints, page 0 composition,
// clearing, the click rules, the presets and the small handlers.
#include "ConfigFixture.h"

namespace {

// Checks or unchecks the sixteen option boxes cbCfg1 to cbCfg16 alike. Their enabled state,
// cbCfgL, cbCfgG and the card types are left as they are, so callers set those themselves.
void CheckAllOptions(TfPrincipale &f, bool checked)
{
    for (int n = 1; n <= 16; ++n)
        f.config.cbCfg(n)->setChecked(checked);
}

} // namespace

TEST_F(ConfigFixture, OptionBoxesCarryTheirBitAndHint)
{
    TfPrincipale &f = started();
    // The tags are the bit numbers of the configuration word, indexed by box number minus one.
    // Boxes 12 and 13 are crossed: cbCfg12 carries bit 12 (0x1000) and cbCfg13 carries bit 11
    // (0x0800), as the hints below show.
    const int tags[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13, 14, 15};
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(f.config.cbCfg(n)->tag(), tags[n - 1]) << "cbCfg" << n;
    // The hint counts bits from 1 while the tag counts from 0, so tag 2 reads "bit 3 (2^2 =
    // 0x0004)".
    EXPECT_EQ(f.config.cbCfg(3)->hint(), QStringLiteral("bit 3 (2^2 = 0x0004)"));
    EXPECT_EQ(f.config.cbCfg(12)->hint(), QStringLiteral("bit 13 (2^12 = 0x1000)"));
    EXPECT_EQ(f.config.cbCfg(13)->hint(), QStringLiteral("bit 12 (2^11 = 0x0800)"));
    EXPECT_EQ(f.config.cbCfg(16)->hint(), QStringLiteral("bit 16 (2^15 = 0x8000)"));
    // cbCfg16 starts disabled; clicking cbCfg1 enables it, as OptionClickRules shows.
    EXPECT_FALSE(f.config.cbCfg(16)->enabled());
    EXPECT_EQ(f.config.cbCfgL.tag(), 16);
    EXPECT_EQ(f.config.cbCfgG.tag(), 16);
    EXPECT_EQ(f.config.cbxgCCartes.count(), 16);
    EXPECT_EQ(f.config.cbxgCCartes.item(0), QStringLiteral("SLE\t\t"));
    // Twelve zero digits: the page 0 text before any option is checked.
    EXPECT_EQ(f.config.eDataCfg.text(), QStringLiteral("000000000000"));
    EXPECT_EQ(f.config.eLeds.text(), QStringLiteral("VBR"));
    EXPECT_EQ(f.config.eLeds.maxLength(), 3);
    EXPECT_EQ(f.config.eGache1.value(), 0);
    EXPECT_EQ(f.config.eGache2.value(), 3);
    EXPECT_EQ(f.config.rgGache.itemIndex(), 1);
    EXPECT_EQ(f.config.rgGache.caption(), QStringLiteral("Gache 2s au passage"));
    EXPECT_TRUE(f.config.cbBip.checked());
}

TEST_F(ConfigFixture, ComposeConfigData)
{
    TfPrincipale &f = started();
    struct Case {
        const char *what;
        std::function<void(TfPrincipale &)> set;
        const char *expected;
    };
    // Each case starts from the reset state set by the loop below, then applies its own changes.
    // The expected text is four hex digits of card types, four of the configuration word and four
    // zeros. For example, cbCfg12 alone gives the word 0x1000, hence "0000" + "1000" + "0000".
    const Case cases[] = {
        {"nothing", [](TfPrincipale &) {}, "000000000000"},
        {"everything",
         [](TfPrincipale &f) {
             CheckAllOptions(f, true);
             // The reset loop leaves cbCfg16 disabled, so this case must enable it to reach 0xFFFF
             // in the configuration word.
             f.config.cbCfg(16)->setEnabled(true);
             for (int i = 0; i < 16; ++i)
                 f.config.cbxgCCartes.setChecked(i, true);
             f.config.cbLocation.setChecked(true);
         },
         "FFFFFFFF0000"},
        {"cbCfg16 checked but disabled",
         [](TfPrincipale &f) {
             CheckAllOptions(f, true);
             // With all sixteen boxes checked but the last one disabled, only bits 0 to 14 remain,
             // giving 0x7FFF.
             f.config.cbCfg(16)->setEnabled(false);
         },
         "00007FFF0000"},
        {"a disabled box never counts",
         [](TfPrincipale &f) {
             f.config.cbCfg(1)->setChecked(true);
             f.config.cbCfg(2)->setChecked(true);
             // Only cbCfg1 then counts, which is bit 0, so the word is 0x0001.
             f.config.cbCfg(2)->setEnabled(false);
         },
         "000000010000"},
        {"crossed tags", [](TfPrincipale &f) { f.config.cbCfg(12)->setChecked(true); }, "000010000000"},
        {"crossed tags", [](TfPrincipale &f) { f.config.cbCfg(13)->setChecked(true); }, "000008000000"},
        {"Location alone", [](TfPrincipale &f) { f.config.cbLocation.setChecked(true); }, "100000000000"},
        {"Location and MIFARE_KEY_FF",
         [](TfPrincipale &f) {
             // Location sets card-type bit 12, the same bit as item 12. With item 1 added, the
             // card types are 0x1000 | 0x0002 = 0x1002, and the shared bit counts once.
             f.config.cbLocation.setChecked(true);
             f.config.cbxgCCartes.setChecked(12, true);
             f.config.cbxgCCartes.setChecked(1, true);
         },
         "100200000000"},
    };
    for (const Case &c : cases) {
        CheckAllOptions(f, false);
        // Enables every box except cbCfg16, the state started() leaves them in, so a box disabled
        // by one case does not carry over into the next.
        for (int n = 1; n <= 16; ++n)
            f.config.cbCfg(n)->setEnabled(n != 16);
        f.config.cbxgCCartes.uncheckAll();
        f.config.cbLocation.setChecked(false);
        c.set(f);
        // Clearing the debug memo first lets the check below require exactly one "->cfg=" line per
        // composition.
        f.shell.MemoDebug.clear();
        f.config.ComposeConfigData();
        EXPECT_EQ(f.config.eDataCfg.text(), QString::fromLatin1(c.expected)) << c.what;
        EXPECT_EQ(debugLines(QStringLiteral("->cfg=")).size(), 1) << c.what;
        // The logged line must end with the same text the edit box shows.
        EXPECT_TRUE(
            debugLines(QStringLiteral("->cfg=")).value(0).endsWith(QStringLiteral("->cfg=") + c.expected))
            << c.what;
    }
}

TEST_F(ConfigFixture, ClearConfigDisplay)
{
    TfPrincipale &f = started();
    // Every control is moved away from its default so the reset below can be seen on each one.
    CheckAllOptions(f, true);
    f.config.cbCfgL.setChecked(true);
    f.config.cbCfgG.setChecked(false);
    for (int i = 0; i < 16; ++i)
        f.config.cbxgCCartes.setChecked(i, true);
    f.config.cbLocation.setChecked(true);
    f.config.eGache1.setValue(7);
    f.config.eGache2.setValue(9);
    f.shell.readProgress.setPosition(2);
    f.shell.writeProgress.setPosition(3);
    f.config.eLeds.setText(QStringLiteral("RRR"));
    f.config.mCentres.setText(QStringLiteral("0001"));

    f.config.ClearConfigDisplay();

    for (int n = 1; n <= 16; ++n)
        EXPECT_FALSE(f.config.cbCfg(n)->checked()) << n;
    EXPECT_FALSE(f.config.cbCfgL.checked());
    // cbCfgG comes back checked and eGache2 comes back to 3, the values started() shows, rather
    // than being simply cleared.
    EXPECT_TRUE(f.config.cbCfgG.checked());
    EXPECT_EQ(f.config.cbxgCCartes.checkedMask(), 0u);
    EXPECT_FALSE(f.config.cbLocation.checked());
    EXPECT_EQ(f.config.eGache1.value(), 0);
    EXPECT_EQ(f.config.eGache2.value(), 3);
    // The reset also zeroes the shell's read and write progress bars, not only the configuration
    // page.
    EXPECT_EQ(f.shell.readProgress.position(), 0);
    EXPECT_EQ(f.shell.writeProgress.position(), 0);
    // Not part of the reset: the LED letters and the centres.
    EXPECT_EQ(f.config.eLeds.text(), QStringLiteral("RRR"));
    EXPECT_EQ(f.config.mCentres.text(), QStringLiteral("0001"));
}

TEST_F(ConfigFixture, OptionClickRules)
{
    TfPrincipale &f = started();
    // Build below 500: "FMI" and "GPS" together turn red.
    f.readers.state.identity.build = 450;
    // cbCfg2 is checked without a click, so only the click on cbCfg12 runs the rule; the pair
    // turns red once both are checked.
    f.config.cbCfg(2)->setChecked(true);
    f.config.cbCfg(12)->click();
    EXPECT_EQ(f.config.cbCfg(2)->fontColor(), ui::colors::Red);
    EXPECT_EQ(f.config.cbCfg(12)->fontColor(), ui::colors::Red);
    // Clicking cbCfg2 unchecks it, and both boxes go back to black even though cbCfg12 stays
    // checked.
    f.config.cbCfg(2)->click();
    EXPECT_EQ(f.config.cbCfg(2)->fontColor(), ui::colors::Black);
    EXPECT_EQ(f.config.cbCfg(12)->fontColor(), ui::colors::Black);

    // Above 556: "LCD (minidin)" and "GPS".
    f.readers.state.identity.build = 557;
    // cbCfg12 is still checked from above, so checking cbCfg4 at build 557 colours both boxes.
    f.config.cbCfg(4)->click();
    EXPECT_EQ(f.config.cbCfg(4)->fontColor(), ui::colors::Red);
    EXPECT_EQ(f.config.cbCfg(12)->fontColor(), ui::colors::Red);

    // The Mifare choice follows cbCfg5, and cbCfg5 the choice.
    f.config.cbCfg(5)->click();
    // Clicking cbCfg5 checks it and moves rgMifare to item 1; a second click unchecks it and
    // returns rgMifare to item 0.
    EXPECT_EQ(f.config.rgMifare.itemIndex(), 1);
    f.config.cbCfg(5)->click();
    EXPECT_EQ(f.config.rgMifare.itemIndex(), 0);
    // The link also runs the other way: choosing item 1 in rgMifare checks cbCfg5, and item 0
    // unchecks it.
    f.config.rgMifare.click(1);
    EXPECT_TRUE(f.config.cbCfg(5)->checked());
    f.config.rgMifare.click(0);
    EXPECT_FALSE(f.config.cbCfg(5)->checked());

    // "avec log" follows the state of "Mode dégradé".
    f.config.cbCfg(1)->click();
    EXPECT_TRUE(f.config.cbCfg(16)->enabled());
    f.config.cbCfg(16)->setChecked(true);
    // With cbCfg15 disabled, unchecking cbCfg1 must still disable and uncheck cbCfg16.
    f.config.cbCfg(15)->setEnabled(false);
    f.config.cbCfg(1)->click();
    EXPECT_FALSE(f.config.cbCfg(16)->enabled());
    EXPECT_FALSE(f.config.cbCfg(16)->checked());
}

TEST_F(ConfigFixture, CardTypesCheckLocation)
{
    TfPrincipale &f = started();
    struct Case {
        int item;
        bool location;
    };
    // Items 2 and 5 to 15 check "Location"; 0, 1, 3 and 4 do not.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {15, true}};
    // Each case starts with no item and Location unchecked, so any change to Location comes from
    // the one clicked item.
    for (const Case &c : cases) {
        f.config.cbxgCCartes.uncheckAll();
        f.config.cbLocation.setChecked(false);
        f.config.cbxgCCartes.click(c.item);
        EXPECT_EQ(f.config.cbLocation.checked(), c.location) << c.item;
    }
    // Unchecking an item never unchecks "Location".
    f.config.cbxgCCartes.click(15);
    EXPECT_TRUE(f.config.cbLocation.checked());
    // Under the caption "Encodage mifare" the card types leave the box alone.
    f.config.cbLocation.setChecked(false);
    f.config.cbLocation.setCaption(QStringLiteral("Encodage mifare"));
    // Under the usual caption, item 7 would check Location, as items 5 to 15 do above.
    f.config.cbxgCCartes.click(7);
    EXPECT_FALSE(f.config.cbLocation.checked());
}

TEST_F(ConfigFixture, PresetsSetTheControls)
{
    TfPrincipale &f = started();
    struct Case {
        const char *preset;
        int build;
        bool cfg1, cfg3, cfg4, cfg12, leds;
        int lit; // 1, 2 or 3
        const char *centres;
    };
    // The rows trace the build thresholds. btnLectSHT keeps cbCfg3 at 530 but not at 556, and
    // keeps cbCfg4 up to 556 but not at 557. btnLectEcran keeps cbCfg4 at 540 but not at 574.
    const Case cases[] = {
        {"btnLectSHT", 530, false, true, true, false, true, 1, "0001"},
        {"btnLectSHT", 556, false, false, true, false, true, 1, "0001"},
        {"btnLectSHT", 557, false, false, false, false, true, 1, "0001"},
        {"btnLectTSP", 574, true, false, false, false, false, 2, "FFFF"},
        {"btnLectEcran", 574, true, false, false, true, false, 3, "FFFF"},
        {"btnLectEcran", 540, true, false, true, true, false, 3, "FFFF"},
    };
    for (const Case &c : cases) {
        // Options, card types, Location, eGache1 and the centres all start set, so each preset
        // must clear whatever it does not set. mCentres holds "0001", so an "FFFF" result shows
        // the presets that write it.
        CheckAllOptions(f, true);
        for (int i = 0; i < 16; ++i)
            f.config.cbxgCCartes.setChecked(i, true);
        f.config.cbLocation.setChecked(true);
        f.config.eGache1.setValue(5);
        f.config.mCentres.setText(QStringLiteral("0001"));
        f.readers.state.identity.build = c.build;
        // The preset button is found by its object name, the same text as the case's preset field.
        f.findChild<ui::Button *>(QString::fromLatin1(c.preset))->click();

        const QString what = QStringLiteral("%1 build %2").arg(QString::fromLatin1(c.preset)).arg(c.build);
        EXPECT_EQ(f.config.cbCfg(1)->checked(), c.cfg1) << what.toStdString();
        EXPECT_EQ(f.config.cbCfg(3)->checked(), c.cfg3) << what.toStdString();
        EXPECT_EQ(f.config.cbCfg(4)->checked(), c.cfg4) << what.toStdString();
        EXPECT_EQ(f.config.cbCfg(12)->checked(), c.cfg12) << what.toStdString();
        for (int n : {2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
            EXPECT_FALSE(f.config.cbCfg(n)->checked()) << what.toStdString() << " cbCfg" << n;
        EXPECT_EQ(f.config.cbCfgL.checked(), c.leds) << what.toStdString();
        EXPECT_TRUE(f.config.cbCfgG.checked()) << what.toStdString();
        // Every preset leaves the card-type mask at 0x000A, meaning items 1 and 3, whatever was
        // checked before.
        EXPECT_EQ(f.config.cbxgCCartes.checkedMask(), 0x000Au) << what.toStdString();
        EXPECT_FALSE(f.config.cbLocation.checked()) << what.toStdString();
        EXPECT_EQ(f.config.eGache1.value(), 0) << what.toStdString();
        // Exactly one of the three preset LEDs is lit: the one named by lit.
        EXPECT_EQ(f.config.chipPresetLed.active(), c.lit == 1) << what.toStdString();
        EXPECT_EQ(f.config.turnstilePresetLed.active(), c.lit == 2) << what.toStdString();
        EXPECT_EQ(f.config.displayPresetLed.active(), c.lit == 3) << what.toStdString();
        EXPECT_EQ(f.config.mCentres.text(), QString::fromLatin1(c.centres)) << what.toStdString();
    }
}

TEST_F(ConfigFixture, TwoPresetsInARowLeaveTheLastOne)
{
    TfPrincipale &f = started();
    f.readers.state.identity.build = 574;
    // At build 574, btnLectEcran checks cbCfg1 and cbCfg12. The following btnLectSHT must clear
    // both, check cbCfgL and move the lit LED from display to chip.
    f.config.btnLectEcran.click();
    f.config.btnLectSHT.click();
    EXPECT_FALSE(f.config.cbCfg(1)->checked());
    EXPECT_FALSE(f.config.cbCfg(12)->checked());
    EXPECT_TRUE(f.config.cbCfgL.checked());
    EXPECT_TRUE(f.config.chipPresetLed.active());
    EXPECT_FALSE(f.config.displayPresetLed.active());
}

TEST_F(ConfigFixture, SecondConfigTabBanner)
{
    TfPrincipale &f = started();
    f.readers.state.identity.version = QStringLiteral("Mini A5.80");
    // The banner is set when tsConfig2 becomes active and depends on the reader version; with this
    // Mini version it asks to configure the active antenna.
    f.shell.mainPages.setActivePage(&f.config.tsConfig2);
    EXPECT_EQ(f.config.antennaBanner.caption(), QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **"));
    // Switching to page 0 first makes the next setActivePage a real change, so the banner is
    // computed again for the new version.
    f.shell.mainPages.setActivePageIndex(0);
    f.readers.state.identity.version = QStringLiteral("Reader V5.74 Mifare");
    f.shell.mainPages.setActivePage(&f.config.tsConfig2);
    EXPECT_EQ(f.config.antennaBanner.caption(), QStringLiteral(" · "));
}

TEST_F(ConfigFixture, MiniBoxStoresIntoTheSelectedEntry)
{
    TfPrincipale &f = started();
    // No reader: nothing to store.
    f.readers.cbMini.setEnabled(true);
    // With no reader entry, the click must change nothing and must not fail.
    f.readers.cbMini.click();
    f.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"),
                             QStringLiteral("127.0.77.99"));
    f.readers.AddReaderEntry(LINK_IP, 2, false, false, QString(), QStringLiteral("V4/5 IP"),
                             QStringLiteral("127.0.77.98"));
    f.readers.rgReader.setItemIndex(1);
    // Unchecking without a click and then clicking checks the box. The click stores Mini = true
    // into the selected entry, index 1, and leaves entry 0 false.
    f.readers.cbMini.setChecked(false);
    f.readers.cbMini.click();
    EXPECT_FALSE(f.readers.state.Lecteurs[0].Mini);
    EXPECT_TRUE(f.readers.state.Lecteurs[1].Mini);
}

TEST_F(ConfigFixture, StrikeTimeCaptionAndByte)
{
    TfPrincipale &f = started();
    // The caption follows strikeTime and the unit chosen in rgGacheMul: item 0 is seconds, item 1
    // is minutes.
    f.config.strikeTime.setValue(5);
    EXPECT_EQ(f.config.rgGache.caption(), QStringLiteral("Gache 5s au passage"));
    f.config.rgGacheMul.click(1);
    EXPECT_EQ(f.config.rgGache.caption(), QStringLiteral("Gache 5mn au passage"));
    // In minutes the byte carries the top bit, so 5 mn gives 0x80 | 5 = 0x85.
    EXPECT_EQ(f.config.StrikeTimeByte(5), 0x85);
    f.config.rgGacheMul.click(0);
    // Back in seconds, 200 s does not fit below 128, so it is sent as 3 mn, 0x83, as the
    // EncodeStrikeTime table also expects.
    EXPECT_EQ(f.config.StrikeTimeByte(200), 0x83);
    // The spin edit keeps at least one second.
    f.config.strikeTime.setValue(0);
    EXPECT_EQ(f.config.strikeTime.value(), 1);
}

TEST_F(ConfigFixture, ReaderMenuItems)
{
    TfPrincipale &f = started();
    // Each caption must exist in its menu; itemByCaption returns null when none matches.
    for (const char *caption :
         {"reboot", "bootloader", "Cfg lecteur puce", "Cfg lecteur tsp", "Cfg lecteur écran", "Raz Centres"})
        EXPECT_NE(f.readers.pmReaderActions.itemByCaption(QString::fromUtf8(caption)), nullptr) << caption;
    for (const char *caption : {"Bip", "Gache 1s ok", "Gache 0s nok"})
        EXPECT_NE(f.readers.pmCommandes.itemByCaption(QString::fromUtf8(caption)), nullptr) << caption;
}

// The Wi-Fi fields hold no value until one is typed: a technician who types only the SSID
// must not write the password "Mot de passe".
TEST_F(ConfigFixture, WifiFieldsStartEmptyWithTheirCaptionsShown)
{
    TfPrincipale &f = started();
    // Both fields hold empty text: the captions are only placeholders, and the password field
    // hides what is typed.
    EXPECT_EQ(f.config.edtSSID.text(), QString());
    EXPECT_EQ(f.config.edtPassword.text(), QString());
    EXPECT_EQ(f.config.edtSSID.placeholder(), QStringLiteral("SSID"));
    EXPECT_EQ(f.config.edtPassword.placeholder(), QStringLiteral("Mot de passe"));
    EXPECT_TRUE(f.config.edtPassword.secret());
    // Only the SSID typed: nothing is written.
    f.config.edtSSID.setText(QStringLiteral("SALLE"));
    // Label39Click returns false while the password is still empty.
    EXPECT_FALSE(f.config.Label39Click());
}
