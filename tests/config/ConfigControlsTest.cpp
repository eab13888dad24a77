// The configuration controls without a reader: tags and hints, page 0 composition,
// clearing, the click rules, the presets and the small handlers.
#include "ConfigFixture.h"

namespace {

void CheckAllOptions(TfPrincipale &f, bool checked)
{
    for (int n = 1; n <= 16; ++n)
        f.cbCfg(n)->setChecked(checked);
}

} // namespace

TEST_F(ConfigFixture, OptionBoxesCarryTheirBitAndHint)
{
    TfPrincipale &f = started();
    const int tags[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13, 14, 15};
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(f.cbCfg(n)->tag(), tags[n - 1]) << "cbCfg" << n;
    EXPECT_EQ(f.cbCfg3.hint(), QStringLiteral("bit 3 (2^2 = 0x0004)"));
    EXPECT_EQ(f.cbCfg12.hint(), QStringLiteral("bit 13 (2^12 = 0x1000)"));
    EXPECT_EQ(f.cbCfg13.hint(), QStringLiteral("bit 12 (2^11 = 0x0800)"));
    EXPECT_EQ(f.cbCfg16.hint(), QStringLiteral("bit 16 (2^15 = 0x8000)"));
    EXPECT_FALSE(f.cbCfg16.enabled());
    EXPECT_EQ(f.cbCfgL.tag(), 16);
    EXPECT_EQ(f.cbCfgG.tag(), 16);
    EXPECT_EQ(f.cbxgCCartes.count(), 16);
    EXPECT_EQ(f.cbxgCCartes.item(0), QStringLiteral("SLE\t\t"));
    EXPECT_EQ(f.eDataCfg.text(), QStringLiteral("000000000000"));
    EXPECT_EQ(f.eLeds.text(), QStringLiteral("VBR"));
    EXPECT_EQ(f.eLeds.maxLength(), 3);
    EXPECT_EQ(f.eGache1.value(), 0);
    EXPECT_EQ(f.eGache2.value(), 3);
    EXPECT_EQ(f.rgGache.itemIndex(), 1);
    EXPECT_EQ(f.rgGache.caption(), QStringLiteral("Gache 2s au passage"));
    EXPECT_TRUE(f.cbBip.checked());
}

TEST_F(ConfigFixture, ComposeConfigData)
{
    TfPrincipale &f = started();
    struct Case {
        const char *what;
        std::function<void(TfPrincipale &)> set;
        const char *expected;
    };
    const Case cases[] = {
        {"nothing", [](TfPrincipale &) {}, "000000000000"},
        {"everything",
         [](TfPrincipale &f) {
             CheckAllOptions(f, true);
             f.cbCfg16.setEnabled(true);
             for (int i = 0; i < 16; ++i)
                 f.cbxgCCartes.setChecked(i, true);
             f.cbLocation.setChecked(true);
         },
         "FFFFFFFF0000"},
        {"cbCfg16 checked but disabled",
         [](TfPrincipale &f) {
             CheckAllOptions(f, true);
             f.cbCfg16.setEnabled(false);
         },
         "00007FFF0000"},
        {"a disabled box never counts",
         [](TfPrincipale &f) {
             f.cbCfg1.setChecked(true);
             f.cbCfg2.setChecked(true);
             f.cbCfg2.setEnabled(false);
         },
         "000000010000"},
        {"crossed tags", [](TfPrincipale &f) { f.cbCfg12.setChecked(true); }, "000010000000"},
        {"crossed tags", [](TfPrincipale &f) { f.cbCfg13.setChecked(true); }, "000008000000"},
        {"Location alone", [](TfPrincipale &f) { f.cbLocation.setChecked(true); }, "100000000000"},
        {"Location and MIFARE_KEY_FF",
         [](TfPrincipale &f) {
             f.cbLocation.setChecked(true);
             f.cbxgCCartes.setChecked(12, true);
             f.cbxgCCartes.setChecked(1, true);
         },
         "100200000000"},
    };
    for (const Case &c : cases) {
        CheckAllOptions(f, false);
        for (int n = 1; n <= 16; ++n)
            f.cbCfg(n)->setEnabled(n != 16);
        f.cbxgCCartes.uncheckAll();
        f.cbLocation.setChecked(false);
        c.set(f);
        f.MemoDebug.clear();
        f.ComposeConfigData();
        EXPECT_EQ(f.eDataCfg.text(), QString::fromLatin1(c.expected)) << c.what;
        EXPECT_EQ(debugLines(QStringLiteral("->cfg=")).size(), 1) << c.what;
        EXPECT_TRUE(
            debugLines(QStringLiteral("->cfg=")).value(0).endsWith(QStringLiteral("->cfg=") + c.expected))
            << c.what;
    }
}

TEST_F(ConfigFixture, ClearConfigDisplay)
{
    TfPrincipale &f = started();
    CheckAllOptions(f, true);
    f.cbCfgL.setChecked(true);
    f.cbCfgG.setChecked(false);
    for (int i = 0; i < 16; ++i)
        f.cbxgCCartes.setChecked(i, true);
    f.cbLocation.setChecked(true);
    f.eGache1.setValue(7);
    f.eGache2.setValue(9);
    f.JvSpecialProgress1.setPosition(2);
    f.JvSpecialProgress2.setPosition(3);
    f.readers.answerData = QByteArray("\x01\x02", 2);
    f.eLeds.setText(QStringLiteral("RRR"));
    f.mCentres.setText(QStringLiteral("0001"));

    f.ClearConfigDisplay();

    for (int n = 1; n <= 16; ++n)
        EXPECT_FALSE(f.cbCfg(n)->checked()) << n;
    EXPECT_FALSE(f.cbCfgL.checked());
    EXPECT_TRUE(f.cbCfgG.checked());
    EXPECT_EQ(f.cbxgCCartes.checkedMask(), 0u);
    EXPECT_FALSE(f.cbLocation.checked());
    EXPECT_EQ(f.eGache1.value(), 0);
    EXPECT_EQ(f.eGache2.value(), 3);
    EXPECT_EQ(f.JvSpecialProgress1.position(), 0);
    EXPECT_EQ(f.JvSpecialProgress2.position(), 0);
    EXPECT_TRUE(f.readers.answerData.isEmpty());
    // Not part of the reset: the LED letters and the centres.
    EXPECT_EQ(f.eLeds.text(), QStringLiteral("RRR"));
    EXPECT_EQ(f.mCentres.text(), QStringLiteral("0001"));
}

TEST_F(ConfigFixture, OptionClickRules)
{
    TfPrincipale &f = started();
    // Build below 500: "FMI" and "GPS" together turn red.
    f.readers.identity.build = 450;
    f.cbCfg2.setChecked(true);
    f.cbCfg12.click();
    EXPECT_EQ(f.cbCfg2.fontColor(), ui::colors::Red);
    EXPECT_EQ(f.cbCfg12.fontColor(), ui::colors::Red);
    f.cbCfg2.click();
    EXPECT_EQ(f.cbCfg2.fontColor(), ui::colors::Black);
    EXPECT_EQ(f.cbCfg12.fontColor(), ui::colors::Black);

    // Above 556: "LCD (minidin)" and "GPS".
    f.readers.identity.build = 557;
    f.cbCfg4.click();
    EXPECT_EQ(f.cbCfg4.fontColor(), ui::colors::Red);
    EXPECT_EQ(f.cbCfg12.fontColor(), ui::colors::Red);

    // The Mifare choice follows cbCfg5, and cbCfg5 the choice.
    f.cbCfg5.click();
    EXPECT_EQ(f.rgMifare.itemIndex(), 1);
    f.cbCfg5.click();
    EXPECT_EQ(f.rgMifare.itemIndex(), 0);
    f.rgMifare.click(1);
    EXPECT_TRUE(f.cbCfg5.checked());
    f.rgMifare.click(0);
    EXPECT_FALSE(f.cbCfg5.checked());

    // "avec log" follows the state of "Mode dégradé".
    f.cbCfg1.click();
    EXPECT_TRUE(f.cbCfg16.enabled());
    f.cbCfg16.setChecked(true);
    f.cbCfg15.setEnabled(false);
    f.cbCfg1.click();
    EXPECT_FALSE(f.cbCfg16.enabled());
    EXPECT_FALSE(f.cbCfg16.checked());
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
    for (const Case &c : cases) {
        f.cbxgCCartes.uncheckAll();
        f.cbLocation.setChecked(false);
        f.cbxgCCartes.click(c.item);
        EXPECT_EQ(f.cbLocation.checked(), c.location) << c.item;
    }
    // Unchecking an item never unchecks "Location".
    f.cbxgCCartes.click(15);
    EXPECT_TRUE(f.cbLocation.checked());
    // Under the caption "Encodage mifare" the card types leave the box alone.
    f.cbLocation.setChecked(false);
    f.cbLocation.setCaption(QStringLiteral("Encodage mifare"));
    f.cbxgCCartes.click(7);
    EXPECT_FALSE(f.cbLocation.checked());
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
    const Case cases[] = {
        {"btnLectSHT", 530, false, true, true, false, true, 1, "0001"},
        {"btnLectSHT", 556, false, false, true, false, true, 1, "0001"},
        {"btnLectSHT", 557, false, false, false, false, true, 1, "0001"},
        {"btnLectTSP", 574, true, false, false, false, false, 2, "FFFF"},
        {"btnLectEcran", 574, true, false, false, true, false, 3, "FFFF"},
        {"btnLectEcran", 540, true, false, true, true, false, 3, "FFFF"},
    };
    for (const Case &c : cases) {
        CheckAllOptions(f, true);
        for (int i = 0; i < 16; ++i)
            f.cbxgCCartes.setChecked(i, true);
        f.cbLocation.setChecked(true);
        f.eGache1.setValue(5);
        f.mCentres.setText(QStringLiteral("0001"));
        f.readers.identity.build = c.build;
        f.control<ui::Button>(QString::fromLatin1(c.preset))->click();

        const QString what = QStringLiteral("%1 build %2").arg(QString::fromLatin1(c.preset)).arg(c.build);
        EXPECT_EQ(f.cbCfg1.checked(), c.cfg1) << what.toStdString();
        EXPECT_EQ(f.cbCfg3.checked(), c.cfg3) << what.toStdString();
        EXPECT_EQ(f.cbCfg4.checked(), c.cfg4) << what.toStdString();
        EXPECT_EQ(f.cbCfg12.checked(), c.cfg12) << what.toStdString();
        for (int n : {2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
            EXPECT_FALSE(f.cbCfg(n)->checked()) << what.toStdString() << " cbCfg" << n;
        EXPECT_EQ(f.cbCfgL.checked(), c.leds) << what.toStdString();
        EXPECT_TRUE(f.cbCfgG.checked()) << what.toStdString();
        EXPECT_EQ(f.cbxgCCartes.checkedMask(), 0x000Au) << what.toStdString();
        EXPECT_FALSE(f.cbLocation.checked()) << what.toStdString();
        EXPECT_EQ(f.eGache1.value(), 0) << what.toStdString();
        EXPECT_EQ(f.JvLED1.active(), c.lit == 1) << what.toStdString();
        EXPECT_EQ(f.JvLED2.active(), c.lit == 2) << what.toStdString();
        EXPECT_EQ(f.JvLED3.active(), c.lit == 3) << what.toStdString();
        EXPECT_EQ(f.mCentres.text(), QString::fromLatin1(c.centres)) << what.toStdString();
    }
}

TEST_F(ConfigFixture, TwoPresetsInARowLeaveTheLastOne)
{
    TfPrincipale &f = started();
    f.readers.identity.build = 574;
    f.btnLectEcran.click();
    f.btnLectSHT.click();
    EXPECT_FALSE(f.cbCfg1.checked());
    EXPECT_FALSE(f.cbCfg12.checked());
    EXPECT_TRUE(f.cbCfgL.checked());
    EXPECT_TRUE(f.JvLED1.active());
    EXPECT_FALSE(f.JvLED3.active());
}

TEST_F(ConfigFixture, SecondConfigTabBanner)
{
    TfPrincipale &f = started();
    f.readers.identity.version = QStringLiteral("Mini A5.80");
    f.JvPageControl1.setActivePage(&f.TabSheet6);
    EXPECT_EQ(f.Label42.caption(), QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **"));
    f.JvPageControl1.setActivePageIndex(0);
    f.readers.identity.version = QStringLiteral("Reader V5.74 Mifare");
    f.JvPageControl1.setActivePage(&f.TabSheet6);
    EXPECT_EQ(f.Label42.caption(), QStringLiteral(" · "));
}

TEST_F(ConfigFixture, MiniBoxStoresIntoTheSelectedEntry)
{
    TfPrincipale &f = started();
    // No reader: nothing to store.
    f.cbMini.setEnabled(true);
    f.cbMini.click();
    f.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"),
                     QStringLiteral("127.0.77.99"));
    f.AddReaderEntry(LINK_IP, 2, false, false, QString(), QStringLiteral("V4/5 IP"),
                     QStringLiteral("127.0.77.98"));
    f.rgReader.setItemIndex(1);
    f.cbMini.setChecked(false);
    f.cbMini.click();
    EXPECT_FALSE(f.readers.Lecteurs[0].Mini);
    EXPECT_TRUE(f.readers.Lecteurs[1].Mini);
}

TEST_F(ConfigFixture, StrikeTimeCaptionAndByte)
{
    TfPrincipale &f = started();
    f.JvSpinGache.setValue(5);
    EXPECT_EQ(f.rgGache.caption(), QStringLiteral("Gache 5s au passage"));
    f.rgGacheMul.click(1);
    EXPECT_EQ(f.rgGache.caption(), QStringLiteral("Gache 5mn au passage"));
    EXPECT_EQ(f.StrikeTimeByte(5), 0x85);
    f.rgGacheMul.click(0);
    EXPECT_EQ(f.StrikeTimeByte(200), 0x83);
    // The spin edit keeps at least one second.
    f.JvSpinGache.setValue(0);
    EXPECT_EQ(f.JvSpinGache.value(), 1);
}

TEST_F(ConfigFixture, ReaderMenuItems)
{
    TfPrincipale &f = started();
    for (const char *caption :
         {"reboot", "bootloader", "Cfg lecteur puce", "Cfg lecteur tsp", "Cfg lecteur écran", "Raz Centres"})
        EXPECT_NE(f.pmReaderActions.itemByCaption(QString::fromUtf8(caption)), nullptr) << caption;
    for (const char *caption : {"Bip", "Gache 1s ok", "Gache 0s nok"})
        EXPECT_NE(f.pmCommandes.itemByCaption(QString::fromUtf8(caption)), nullptr) << caption;
}
