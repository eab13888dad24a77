// Numbering a reader with a card, and the configuration proposed after a firmware update.
#include "config/ConfigPanel.h"
#include "engine/CardWait.h"
#include "ui/Dialogs.h"

namespace config {

bool ConfigPanel::NumberAccepted(int number)
{
    // One byte on the wire. 0 reaches every reader, 253 to 255 are nobody's (255 is what a
    // non-number reads as).
    return number >= 1 && number <= 252;
}

bool ConfigPanel::bNumClick()
{
    const std::optional<QString> entry = dialogs().inputQuery(
        QStringLiteral("Numérotation"), QStringLiteral("Nouveau numéro:"), QString::number(port().currentReader()));
    if (!entry)
        return false;
    bool isNumber = false;
    int number = entry->trimmed().toInt(&isNumber);
    if (!isNumber)
        number = 255;
    if (!NumberAccepted(number)) {
        LogMain(QStringLiteral("Numéro non valide"));
        return false;
    }

    bNum.setEnabled(false);
    ClearConfigDisplay();
    port().clearAnswer();
    dialogs().showProgress(engine::CardWaitRequest());
    bool card = false;
    while (!card && dialogs().progressRunning()) {
        card = SendToReader(0x64, 0, 0).ok;
        if (!card && !Delay(500))
            break;
    }
    dialogs().closeProgress();

    bool numbered = false;
    if (card) {
        engine::Command c;
        c.reader = 0;
        c.ins = 0xD7;
        c.p2 = quint8(number);
        numbered = port().Send(c).ok;
        if (numbered) {
            dialogs().information(QStringLiteral("Lecteur numéroté."));
            LogMain(QStringLiteral("Lecteur numéroté."));
        } else {
            dialogs().information(QStringLiteral("Erreur."));
            LogMain(QStringLiteral("Erreur de numérotation."));
        }
    }
    modules().Listage();
    bNum.setEnabled(true);
    return numbered;
}

void ConfigPanel::ProposeFreshConfiguration(int build)
{
    cbCfg(1)->setChecked(true);
    if (!selection().SelectedReaderMini()) {
        if (build < 535)
            cbCfg(3)->setChecked(true);
        cbCfgG.setChecked(true);
        eGache1.setValue(0);
        eGache2.setValue(3);
    }
    cbCfg(4)->setChecked(true);
    eLeds.setText(QStringLiteral("VBR"));
}

} // namespace config
