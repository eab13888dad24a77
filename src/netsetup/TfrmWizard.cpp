/*
 * Runs the wizard's page state machine from its button slots. show() sets the page, enables Back,
 * Next and Finish to match it, and emits pageChanged. Finish or Cancel sets finished_ exactly once
 * and emits done; after that every navigation slot does nothing.
 */
#include "netsetup/TfrmWizard.h"

namespace netsetup {

TfrmWizard::TfrmWizard(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TfrmWizard"));
    rgWMode.setItems({QStringLiteral("Fixe"), QStringLiteral("Dynamique (dhcp)")});
    rgWMode.setItemIndex(0);
    connect(&nextButton, &ui::Control::clicked, this, &TfrmWizard::Next);
    connect(&backButton, &ui::Control::clicked, this, &TfrmWizard::Back);
    connect(&finishButton, &ui::Control::clicked, this, &TfrmWizard::JvWizard1FinishButtonClick);
    connect(&cancelButton, &ui::Control::clicked, this, &TfrmWizard::Cancel);
    connect(&btnWPing, &ui::Control::clicked, this, &TfrmWizard::btnWPingClick);
    show(Welcome);
}

QString TfrmWizard::title(int page)
{
    static const QStringList titles = {
        QStringLiteral("Réglage IP lecteur"), QStringLiteral("Fixe ou dynamique"),
        QStringLiteral("Adresse IP"),         QStringLiteral("Masque"),
        QStringLiteral("Passerelle"),         QStringLiteral("Fin")};
    // value() returns an empty title for a number outside the six pages.
    return titles.value(page);
}

QString TfrmWizard::subtitle(int page)
{
    if (page == Welcome)
        return QStringLiteral("Assistant à la configuration en ip fixe ou dynamique");
    if (page == End)
        return QStringLiteral(
            "Cliquez sur Finish pour valider\r\npuis sur Send pour envoyer la configuration au "
            "lecteur");
    return {};
}

void TfrmWizard::show(int page)
{
    page_ = page;
    // Back is disabled on Welcome, Next on End, and Finish is enabled only on End.
    backButton.setEnabled(page > Welcome);
    nextButton.setEnabled(page < End);
    finishButton.setEnabled(page == End);
    emit pageChanged(page);
}

void TfrmWizard::Next()
{
    if (finished_ || page_ >= End)
        return;
    // The Mode page branches on the radio group instead of simply moving one page forward.
    if (page_ == Mode) {
        JvWizardInteriorPage1NextButtonClick();
        return;
    }
    show(page_ + 1);
}

void TfrmWizard::JvWizardInteriorPage1NextButtonClick()
{
    // DHCP needs no address, mask or gateway.
    show(fixed() ? Address : End);
}

void TfrmWizard::Back()
{
    if (finished_ || page_ <= Welcome)
        return;
    // With DHCP, Back from End returns to Mode and skips the address pages; with a fixed address
    // End steps back to Gateway.
    show(page_ == End && !fixed() ? Mode : page_ - 1);
}

void TfrmWizard::JvWizard1FinishButtonClick()
{
    // Finish is accepted only on the End page, even if the button were clicked elsewhere.
    if (finished_ || page_ != End)
        return;
    finished_ = true;
    accepted_ = true;
    emit done(true);
}

void TfrmWizard::Cancel()
{
    if (finished_)
        return;
    finished_ = true;
    emit done(false);
}

void TfrmWizard::btnWPingClick()
{
    // Without a handler set, the ping button does nothing.
    if (onPing)
        onPing(eWIPfixe.text());
}

} // namespace netsetup
