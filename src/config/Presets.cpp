// Typical configurations: "lecteur puce", "lecteur tsp", "lecteur écran". The buttons only
// set the controls; the items of the reader menu also write them.
#include "config/ConfigSend.h"
#include "shell/TfPrincipale.h"

namespace {

void LightOnly(TfPrincipale &form, const ui::Led &lit)
{
    for (ui::Led *led : {&form.JvLED1, &form.JvLED2, &form.JvLED3})
        led->setActive(led == &lit);
}

} // namespace

void TfPrincipale::btnLectSHTClick()
{
    ClearConfigDisplay();
    const int build = config::FirmwareBuild(*this);
    if (build < 535)
        cbCfg3.setChecked(true);
    cbCfg4.setChecked(build < 557);
    cbCfgL.setChecked(true);
    cbCfgG.setChecked(true);
    LightOnly(*this, JvLED1);
    cbxgCCartes.uncheckAll();
    cbxgCCartes.setChecked(1, true);
    cbxgCCartes.setChecked(3, true);
}

void TfPrincipale::btnLectTSPClick()
{
    btnLectSHTClick();
    cbCfgL.setChecked(false);
    mCentres.setText(QStringLiteral("FFFF"));
    cbCfg1.setChecked(true);
    LightOnly(*this, JvLED2);
}

void TfPrincipale::btnLectEcranClick()
{
    btnLectTSPClick();
    cbCfg12.setChecked(true);
    LightOnly(*this, JvLED3);
}

namespace {

void PresetThenWrite(TfPrincipale &form, ui::Button &preset)
{
    preset.click();
    form.Delay(100);
    if (form.bWriteCfg.enabled())
        form.bWriteCfg.click();
    else
        form.dialogs.error(QStringLiteral("non disponible"));
}

} // namespace

void TfPrincipale::Cfglecteurpuce1Click()
{
    PresetThenWrite(*this, btnLectSHT);
}

void TfPrincipale::Cfglecteurtsp1Click()
{
    PresetThenWrite(*this, btnLectTSP);
}

void TfPrincipale::Cfglecteurcran1Click()
{
    PresetThenWrite(*this, btnLectEcran);
}
