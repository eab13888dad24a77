// The configuration word and card types controls: composing page 0, clearing the display,
// and the click handlers that keep the boxes consistent.
#include "config/ConfigData.h"
#include "config/ConfigSend.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::ComposeConfigData()
{
    quint16 configWord = 0;
    for (int n = 1; n <= 16; ++n) {
        const ui::CheckBox *box = cbCfg(n);
        if (box && box->checked() && box->enabled() && box->tag() >= 0 && box->tag() < 16)
            configWord |= quint16(1u << box->tag());
    }
    quint16 cardTypes = quint16(cbxgCCartes.checkedMask() & 0xFFFF);
    if (cbLocation.checked())
        cardTypes |= config::kLocationBit;
    eDataCfg.setText(config::ConfigDataText(cardTypes, configWord));
    LogDebug(QStringLiteral("->cfg=") + eDataCfg.text());
}

void TfPrincipale::ClearConfigDisplay()
{
    JvSpecialProgress1.setPosition(0);
    JvSpecialProgress2.setPosition(0);
    for (int n = 1; n <= 16; ++n)
        cbCfg(n)->setChecked(false);
    cbCfgL.setChecked(false);
    cbCfgG.setChecked(true);
    cbxgCCartes.uncheckAll();
    cbLocation.setChecked(false);
    readers.answerData.clear();
    eGache1.setValue(0);
    eGache2.setValue(3);
    Delay(150);
}

void TfPrincipale::cbCfg1Click()
{
    const int build = config::FirmwareBuild(*this);
    const auto markConflict = [](ui::CheckBox &a, ui::CheckBox &b) {
        const ui::Color color = a.checked() && b.checked() ? ui::colors::Red : ui::colors::Black;
        a.setFontColor(color);
        b.setFontColor(color);
    };
    if (build < 500)
        markConflict(cbCfg2, cbCfg12);
    if (build > 556)
        markConflict(cbCfg4, cbCfg12);
    rgMifare.setItemIndex(cbCfg5.checked() ? 1 : 0);
    cbCfg16.setEnabled(cbCfg15.enabled());
    if (!cbCfg15.enabled())
        cbCfg16.setChecked(false);
}

void TfPrincipale::rgMifareClick()
{
    cbCfg5.setChecked(rgMifare.itemIndex() == 1);
}

void TfPrincipale::cbxgCCartesClick()
{
    if (cbLocation.caption() != QLatin1String("Location"))
        return;
    bool location = cbLocation.checked() || cbxgCCartes.isChecked(2);
    for (int i = 5; i < cbxgCCartes.count(); ++i)
        location = location || cbxgCCartes.isChecked(i);
    if (location)
        cbLocation.setChecked(true);
}

void TfPrincipale::TabSheet6Show()
{
    Label42.setCaption(config::VersionString(*this).contains(QLatin1String("A5"))
                           ? QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **")
                           : QStringLiteral(" · "));
}

void TfPrincipale::cbMiniClick()
{
    if (rgReader.count() == 0)
        return;
    const int index = SelectedReaderIndex();
    if (index >= 0 && index < readers.Lecteurs.size())
        readers.Lecteurs[index].Mini = cbMini.checked();
}
