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

Numbering ConfigPanel::NumberReader(int number)
{
    Numbering result;
    result.number = number;
    // An invalid number fails before the link is opened or the display is cleared.
    if (!NumberAccepted(number)) {
        LogMain(QStringLiteral("Numéro non valide"));
        result.fail(QStringLiteral("numéro %1 non valide (1 à 252)").arg(number));
        return result;
    }
    if (!PrepareLink(result, QStringLiteral("numérotation")))
        return result;

    ClearConfigDisplay();
    dialogs().showProgress(engine::CardWaitRequest());
    engine::Answer card;
    // INS 64 is polled every 500 ms while the card dialog runs. A cancelled dialog or an
    // interrupted delay ends the wait without a card.
    while (!card.ok && dialogs().progressRunning()) {
        card = SendToReader(0x64, 0, 0);
        if (!card.ok && !Delay(500))
            break;
    }
    dialogs().closeProgress();
    result.cardSeen = card.ok;

    if (!card.ok) {
        // If an answer came back, its refusal is reported through StepVerdict; no answer at all
        // means no card was presented.
        result.fail(card.received ? StepVerdict(card, QStringLiteral("attente de carte")).reason
                                  : QStringLiteral("attente de carte : aucune carte présentée au lecteur"));
    } else {
        engine::Command c;
        c.reader = 0;
        c.ins = 0xD7;
        // The new number travels in P2 of INS D7, addressed to reader 0, the number every reader
        // answers to.
        c.p2 = quint8(number);
        const engine::Verdict numbered = StepVerdict(port().Send(c), QStringLiteral("numérotation (D7)"));
        if (numbered.ok) {
            dialogs().information(QStringLiteral("Lecteur numéroté."));
            LogMain(QStringLiteral("Lecteur numéroté."));
            result.succeed();
        } else {
            dialogs().information(QStringLiteral("Erreur."));
            LogMain(QStringLiteral("Erreur de numérotation."));
            result.fail(numbered.reason);
        }
    }
    // The module listing runs after success and failure alike.
    modules().Listage();
    return result;
}

bool ConfigPanel::bNumClick()
{
    const engine::JobScope job(jobs(), QStringLiteral("numérotation"));
    if (JobRefused(job))
        return false;
    const std::optional<QString> entry =
        dialogs().inputQuery(QStringLiteral("Numérotation"), QStringLiteral("Nouveau numéro:"),
                             QString::number(port().currentReader()));
    if (!entry)
        return false;
    bool isNumber = false;
    // Text that is not an integer becomes 255, which NumberAccepted refuses, so "abc" is rejected
    // just like 300.
    int number = entry->trimmed().toInt(&isNumber);
    if (!isNumber)
        number = 255;
    if (!NumberAccepted(number)) {
        LogMain(QStringLiteral("Numéro non valide"));
        return false;
    }
    // The button is disabled while the numbering runs and enabled again whatever the result.
    bNum.setEnabled(false);
    const bool numbered = NumberReader(number).ok;
    bNum.setEnabled(true);
    return numbered;
}

void ConfigPanel::ProposeFreshConfiguration(int build)
{
    cbCfg(1)->setChecked(true);
    // Mini readers keep their strike settings. Other readers also get the strike page at 0 s and 3
    // s, plus cbCfg3 below build 535.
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
