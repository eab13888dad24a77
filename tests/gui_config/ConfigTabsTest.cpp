// The configuration tabs in-process: their widgets follow the models and send the user's
// actions to the handlers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "CheckGroupWidget.h"
#include "LedWidget.h"
#include "TabConfig.h"
#include "TabConfig2.h"
#include "support/FindWidget.h"
#include "support/WindowTest.h"

namespace {

// Fixture that builds both configuration tabs over form->config, the second also over
// form->readers, and shows them as top-level windows; widget(in, name) searches within the tab it
// is given.
class ConfigTabs : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startWindow();
        tab = std::make_unique<TabConfig>(form->config);
        tab2 = std::make_unique<TabConfig2>(form->config, form->readers);
        tab->show();
        tab2->show();
    }

    void TearDown() override
    {
        // Both tabs are destroyed before the base fixture tears down, since they were built over
        // the models.
        tab.reset();
        tab2.reset();
        WindowTest::TearDown();
    }

    template <typename W> W *widget(QWidget *in, const QString &name) const
    {
        return testsupport::FindWidget<W>(in, name);
    }

    std::unique_ptr<TabConfig> tab;
    std::unique_ptr<TabConfig2> tab2;
};

} // namespace

TEST_F(ConfigTabs, OptionBoxesFollowTheirModels)
{
    // For each of the 16 option boxes, the caption and hint of its model become the widget's text
    // and tooltip.
    for (int n = 1; n <= 16; ++n) {
        auto *box = widget<QCheckBox>(tab.get(), QStringLiteral("cbCfg%1").arg(n));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), form->config.cbCfg(n)->caption());
        EXPECT_EQ(box->toolTip(), form->config.cbCfg(n)->hint());
    }
    EXPECT_FALSE(widget<QCheckBox>(tab.get(), QStringLiteral("cbCfg16"))->isEnabled());

    // A click on "MifareUL CB/1K" runs the shared handler: the Mifare choice follows.
    auto *cfg5 = widget<QCheckBox>(tab.get(), QStringLiteral("cbCfg5"));
    // The click lands near the left edge, on the indicator, since a QCheckBox reacts only to
    // clicks on its indicator and text, and a box stretched by its layout may have neither at its
    // centre.
    QTest::mouseClick(cfg5, Qt::LeftButton, {}, QPoint(5, cfg5->height() / 2));
    EXPECT_TRUE(form->config.cbCfg(5)->checked());
    // The shared handler moves the Mifare choice to item 1 and enables cbCfg16.
    EXPECT_EQ(form->config.rgMifare.itemIndex(), 1);
    EXPECT_TRUE(widget<QCheckBox>(tab.get(), QStringLiteral("cbCfg16"))->isEnabled());

    // A caption set by the readout shows at once.
    form->config.cbCfg(3)->setCaption(QStringLiteral("Bluetooth"));
    EXPECT_EQ(widget<QCheckBox>(tab.get(), QStringLiteral("cbCfg3"))->text(), QStringLiteral("Bluetooth"));
}

TEST_F(ConfigTabs, PresetButtonLightsItsLedAndChecksCardTypes)
{
    auto *preset = widget<QPushButton>(tab.get(), QStringLiteral("btnLectSHT"));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->text(), QStringLiteral("lecteur puce"));
    // The preset lights JvLED1 but not JvLED2, and out of the 16 card types it checks only boxes 1
    // and 3, on the other tab.
    QTest::mouseClick(preset, Qt::LeftButton);
    EXPECT_TRUE(widget<LedWidget>(tab.get(), QStringLiteral("JvLED1"))->isLit());
    EXPECT_FALSE(widget<LedWidget>(tab.get(), QStringLiteral("JvLED2"))->isLit());
    auto *types = widget<CheckGroupWidget>(tab2.get(), QStringLiteral("cbxgCCartes"));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(types->box(i)->isChecked(), i == 1 || i == 3) << i;
    EXPECT_EQ(types->box(1)->text(), QStringLiteral("PICOTAG *"));
}

TEST_F(ConfigTabs, CardTypeClickChecksLocation)
{
    auto *types = widget<CheckGroupWidget>(tab2.get(), QStringLiteral("cbxgCCartes"));
    ASSERT_NE(types, nullptr);
    // Checking card type 7 also checks cbLocation on the first tab, through the shared
    // configuration model.
    QTest::mouseClick(types->box(7), Qt::LeftButton, {}, QPoint(5, types->box(7)->height() / 2));
    EXPECT_TRUE(form->config.cbxgCCartes.isChecked(7));
    EXPECT_TRUE(widget<QCheckBox>(tab.get(), QStringLiteral("cbLocation"))->isChecked());
}

TEST_F(ConfigTabs, PageZeroShownAsPairs)
{
    auto *page0 = widget<QLineEdit>(tab.get(), QStringLiteral("eDataCfg"));
    ASSERT_NE(page0, nullptr);
    form->config.cbCfg(1)->setChecked(true);
    form->config.cbLocation.setChecked(true);
    // With cbCfg1 and cbLocation checked, ComposeConfigData shows page zero as six colon-separated
    // pairs in a read-only field.
    form->config.ComposeConfigData();
    EXPECT_EQ(page0->displayText(), QStringLiteral("10:00:00:01:00:00"));
    EXPECT_TRUE(page0->isReadOnly());
}

TEST_F(ConfigTabs, CentresTypedGoToTheList)
{
    auto *list = widget<QPlainTextEdit>(tab.get(), QStringLiteral("mCentres"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // Each line typed into the widget reaches the model; the second line counts even without a
    // final Return.
    QTest::keyClicks(list, QStringLiteral("0001"));
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClicks(list, QStringLiteral("0002"));
    EXPECT_EQ(form->config.mCentres.lines(), QStringList({QStringLiteral("0001"), QStringLiteral("0002")}));

    // The panel follows the version analysis.
    auto *panel = widget<QWidget>(tab.get(), QStringLiteral("pCentres"));
    form->config.pCentres.setVisible(false);
    // isHidden checks that the widget itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(ConfigTabs, StrikeUnitChangesTheCaption)
{
    auto *unit = widget<QWidget>(tab.get(), QStringLiteral("rgGacheMul"));
    // value(1) gives the second radio button, or nullptr when there are fewer than two, which the
    // ASSERT below then stops.
    auto *minutes = unit->findChildren<QRadioButton *>().value(1);
    ASSERT_NE(minutes, nullptr);
    QTest::mouseClick(minutes, Qt::LeftButton, {}, QPoint(5, minutes->height() / 2));
    EXPECT_EQ(form->config.rgGache.caption(), QStringLiteral("Gache 2mn au passage"));
}

TEST_F(ConfigTabs, Screenshot)
{
    // With a Mini version as identity and the second configuration page active, Label42 shows the
    // antenna warning.
    form->readers.state.identity.version = QStringLiteral("Mini A5.80");
    form->shell.mainPages.setActivePage(&form->config.tsConfig2);
    EXPECT_EQ(widget<QLabel>(tab2.get(), QStringLiteral("Label42"))->text(),
              QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **"));
    QTemporaryDir out;
    for (QWidget *w : {static_cast<QWidget *>(tab.get()), static_cast<QWidget *>(tab2.get())}) {
        // Each tab is resized to its size hint, grabbed, and must give a picture wider than 200
        // pixels, saved under its objectName in a temporary directory removed at the end of the
        // test.
        w->resize(w->sizeHint());
        const QImage image = w->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 200);
        EXPECT_TRUE(image.save(out.filePath(w->objectName() + QStringLiteral(".png"))));
    }
}
