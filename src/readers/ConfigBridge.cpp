// Where the readout meets the configuration controls: resetting them before a readout,
// running their click rules after page 1, the beep at the end, and the version display.
// The configuration controls are found by their form names, so that the readout works
// whatever part of the configuration page the window has.
#include "platform/Delay.h"
#include "shell/TfPrincipale.h"

namespace {

const char *const kKinds[] = {"mini", "gros", "gros/aa", "antenne active", "mini autonome"};

} // namespace

void TfPrincipale::ResetConfigControls()
{
    JvSpecialProgress1.setPosition(0);
    JvSpecialProgress2.setPosition(0);
    for (int n = 1; n <= 16; ++n)
        cbCfg(n)->setChecked(false);
    if (auto *box = control<ui::CheckBox>(QStringLiteral("cbCfgL")))
        box->setChecked(false);
    if (auto *box = control<ui::CheckBox>(QStringLiteral("cbCfgG")))
        box->setChecked(true);
    if (auto *types = control<ui::CheckGroup>(QStringLiteral("cbxgCCartes")))
        types->uncheckAll();
    if (auto *box = control<ui::CheckBox>(QStringLiteral("cbLocation")))
        box->setChecked(false);
    readers.answerData.clear();
    if (auto *g = control<ui::SpinEdit>(QStringLiteral("eGache1")))
        g->setValue(0);
    if (auto *g = control<ui::SpinEdit>(QStringLiteral("eGache2")))
        g->setValue(3);
    Delay(150);
}

void TfPrincipale::ConfigBoxesChanged()
{
    // The option boxes' shared click rule: the Mifare choice follows cbCfg5, "avec log"
    // follows "Mode dégradé".
    if (auto *mifare = control<ui::RadioGroup>(QStringLiteral("rgMifare")))
        mifare->setItemIndex(cbCfg5.checked() ? 1 : 0);
    cbCfg16.setEnabled(cbCfg15.enabled());
    if (!cbCfg15.enabled())
        cbCfg16.setChecked(false);
}

void TfPrincipale::BeepAfterReadout() {}

void TfPrincipale::ShowVersionDisplay()
{
    const ReaderIdentity &id = readers.identity;
    const QString kind = id.kind >= 0 && id.kind < int(std::size(kKinds))
                             ? QString::fromLatin1(kKinds[id.kind])
                             : QStringLiteral("inconnu");
    lblReaderVersion.setCaption(QStringLiteral("%1 - %2 - build %3").arg(id.version, kind).arg(id.build));
}
