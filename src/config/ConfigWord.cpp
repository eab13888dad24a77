// The configuration word and card types controls: composing page 0, clearing the display,
// and the click handlers that keep the boxes consistent.
#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "platform/Delay.h"

namespace config {

void ConfigPanel::ComposeConfigData()
{
    // Only boxes that are both checked and enabled count, and a tag outside 0 to 15 is skipped so
    // the shift stays inside the word. For example, a checked box with tag 3 adds 0x0008.
    quint16 configWord = 0;
    for (const ui::CheckBox *box : options) {
        if (box->checked() && box->enabled() && box->tag() >= 0 && box->tag() < 16)
            configWord |= quint16(1u << box->tag());
    }
    // The card types are the check group's mask cut to 16 bits, with the Location box adding
    // kLocationBit on top.
    quint16 cardTypes = quint16(cbxgCCartes.checkedMask() & 0xFFFF);
    if (cbLocation.checked())
        cardTypes |= kLocationBit;
    eDataCfg.setText(ConfigDataText(cardTypes, configWord));
    LogDebug(QStringLiteral("->cfg=") + eDataCfg.text());
}

void ConfigPanel::ClearConfigDisplay()
{
    readProgress().setPosition(0);
    writeProgress().setPosition(0);
    for (ui::CheckBox *box : options)
        box->setChecked(false);
    // The strike page is ticked again and the LED page unticked, with the strike times back to 0 s
    // and 3 s.
    cbCfgL.setChecked(false);
    cbCfgG.setChecked(true);
    cbxgCCartes.uncheckAll();
    cbLocation.setChecked(false);
    eGache1.setValue(0);
    eGache2.setValue(3);
    Delay(150);
}

void ConfigPanel::cbCfg1Click()
{
    const int build = selection().identity().build;
    // When both boxes of a pair are checked, both turn red; otherwise they are black. The pair
    // depends on the build: cbCfg2 with cbCfg12 below 500, cbCfg4 with cbCfg12 above 556, and no
    // pair from 500 to 556.
    const auto markConflict = [](ui::CheckBox &a, ui::CheckBox &b) {
        const ui::Color color = a.checked() && b.checked() ? ui::colors::Red : ui::colors::Black;
        a.setFontColor(color);
        b.setFontColor(color);
    };
    if (build < 500)
        markConflict(*cbCfg(2), *cbCfg(12));
    if (build > 556)
        markConflict(*cbCfg(4), *cbCfg(12));
    rgMifare.setItemIndex(cbCfg(5)->checked() ? 1 : 0);
    // cbCfg16 takes the enabled state of cbCfg15, and it is unchecked whenever cbCfg15 is
    // disabled.
    cbCfg(16)->setEnabled(cbCfg(15)->enabled());
    if (!cbCfg(15)->enabled())
        cbCfg(16)->setChecked(false);
}

void ConfigPanel::rgMifareClick()
{
    cbCfg(5)->setChecked(rgMifare.itemIndex() == 1);
}

void ConfigPanel::cbxgCCartesClick()
{
    // The rule only ever sets the Location box, never clears it, and only while its caption reads
    // "Location". Index 2 or any index from 5 on turns it on.
    if (cbLocation.caption() != QLatin1String("Location"))
        return;
    bool location = cbLocation.checked() || cbxgCCartes.isChecked(2);
    for (int i = 5; i < cbxgCCartes.count(); ++i)
        location = location || cbxgCCartes.isChecked(i);
    if (location)
        cbLocation.setChecked(true);
}

void ConfigPanel::TabSheet6Show()
{
    antennaBanner.setCaption(selection().identity().version.contains(QLatin1String("A5"))
                                 ? QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **")
                                 : QStringLiteral(" · "));
}

void ConfigPanel::ShowConfigWords(quint16 cardTypes, quint16 configWord)
{
    for (int i = 0; i < 16 && i < cbxgCCartes.count(); ++i)
        cbxgCCartes.setChecked(i, cardTypes >> i & 1);
    cbLocation.setChecked(cardTypes & kLocationBit);
    for (ui::CheckBox *box : options) {
        box->setChecked(false);
        box->setChecked(configWord >> box->tag() & 1);
    }
    // Re-running the click handler makes the conflict colours, rgMifare and cbCfg16 match the word
    // just shown.
    cbCfg1Click();
    // The "Config" field shows the word of the reader just read, as it came.
    eDataCfg.setText(ConfigDataText(cardTypes, configWord));
    // From build 539 on, each of boxes 3, 8 and 14 that is checked is announced in both logs.
    if (selection().identity().build > 538) {
        const std::pair<int, const char *> marks[] = {
            {3, "- BLUETOOTH -"}, {8, "- AFFICHEUR -"}, {14, "- SQUASH -"}};
        for (const auto &[n, line] : marks)
            if (cbCfg(n)->checked()) {
                LogDebug(QString::fromLatin1(line));
                LogMain(QString::fromLatin1(line));
            }
    }
}

} // namespace config
