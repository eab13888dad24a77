// Typical configurations: "lecteur puce", "lecteur tsp", "lecteur écran". The buttons only
// set the controls; the items of the reader menu also write them.
#include "config/ConfigPanel.h"
#include "ui/Dialogs.h"

namespace config {

void ConfigPanel::LightOnly(const ui::Led &lit)
{
    // Exactly one of the three preset LEDs ends up lit: the one passed in.
    for (ui::Led *led : {&chipPresetLed, &turnstilePresetLed, &displayPresetLed})
        led->setActive(led == &lit);
}

void ConfigPanel::btnLectSHTClick()
{
    ClearConfigDisplay();
    const int build = selection().identity().build;
    if (build < 535)
        cbCfg(3)->setChecked(true);
    // cbCfg4 is set below build 557 and cleared from 557 on. cbCfg3 is only set below 535 and
    // otherwise stays cleared from ClearConfigDisplay.
    cbCfg(4)->setChecked(build < 557);
    cbCfgL.setChecked(true);
    cbCfgG.setChecked(true);
    LightOnly(chipPresetLed);
    cbxgCCartes.uncheckAll();
    // Indices 1 and 3 are the card types 0x0002 and 0x0008 that PresetValues uses.
    cbxgCCartes.setChecked(1, true);
    cbxgCCartes.setChecked(3, true);
}

void ConfigPanel::btnLectTSPClick()
{
    // The tsp preset is the chip preset without LEDs, with the centres set to FFFF and cbCfg1
    // checked. The écran preset builds on tsp and adds cbCfg12.
    btnLectSHTClick();
    cbCfgL.setChecked(false);
    mCentres.setText(QStringLiteral("FFFF"));
    cbCfg(1)->setChecked(true);
    LightOnly(turnstilePresetLed);
}

void ConfigPanel::btnLectEcranClick()
{
    btnLectTSPClick();
    cbCfg(12)->setChecked(true);
    LightOnly(displayPresetLed);
}

void ConfigPanel::PresetThenWrite(ui::Button &preset)
{
    preset.click();
    Delay(100);
    // The write only runs when bWriteCfg is enabled; otherwise an error dialog is shown instead.
    if (bWriteCfg.enabled())
        bWriteCfg.click();
    else
        dialogs().error(QStringLiteral("non disponible"));
}

void ConfigPanel::Cfglecteurpuce1Click()
{
    PresetThenWrite(btnLectSHT);
}

void ConfigPanel::Cfglecteurtsp1Click()
{
    PresetThenWrite(btnLectTSP);
}

void ConfigPanel::Cfglecteurcran1Click()
{
    PresetThenWrite(btnLectEcran);
}

} // namespace config
