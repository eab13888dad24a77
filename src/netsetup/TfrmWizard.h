#pragma once
// The IP wizard "Assistant": fixed address or DHCP, then the address (with its ping test),
// the mask and the gateway, and a last page that validates them. A model like the main
// window's controls, created for each run; the window shows it modally and tests drive it.
//
// Pages, in order: "Réglage IP lecteur", "Fixe ou dynamique", "Adresse IP", "Masque",
// "Passerelle", "Fin". "Dynamique (dhcp)" goes from the second page straight to the last.
#include <QObject>
#include <QStringList>

#include <functional>

#include "ui/Controls.h"

namespace netsetup {

class TfrmWizard : public QObject {
    Q_OBJECT
public:
    enum Page { Welcome, Mode, Address, Mask, Gateway, End, PageCount };

    explicit TfrmWizard(QObject *parent = nullptr);

    QString caption = QStringLiteral("Assistant");
    ui::RadioGroup rgWMode{this, "rgWMode"};
    ui::Edit eWIPfixe{this, "eWIPfixe", "192.168.0.9"};
    ui::Button btnWPing{this, "btnWPing", "Test (ping)"};
    ui::Edit eWMask{this, "eWMask", "255.255.255.0"};
    ui::Edit eWGateway{this, "eWGateway", "0.0.0.0"};
    ui::Button nextButton{this, "NextButton", "&Next >"};
    ui::Button backButton{this, "BackButton", "< &Back"};
    ui::Button finishButton{this, "FinishButton", "&Finish"};
    ui::Button cancelButton{this, "CancelButton", "Annuler"};

    static QString title(int page);
    static QString subtitle(int page);
    int page() const { return page_; }
    bool fixed() const { return rgWMode.itemIndex() == 0; }

    // "Test (ping)": the address goes to the main window's IP field, which is pinged.
    std::function<void(const QString &address)> onPing;

    // The page buttons: Back and Next move between the pages (the buttons follow);
    // JvWizard1FinishButtonClick accepts, Cancel refuses. Both end the run.
    void Next();
    void Back();
    void JvWizard1FinishButtonClick();
    void Cancel();
    void btnWPingClick();
    bool finished() const { return finished_; }
    bool accepted() const { return accepted_; }

signals:
    void pageChanged(int page);
    // Finish or Cancel.
    void done(bool accepted);

private:
    // Next on the page "Fixe ou dynamique".
    void JvWizardInteriorPage1NextButtonClick();
    void show(int page);

    int page_ = Welcome;
    bool finished_ = false;
    bool accepted_ = false;
};

} // namespace netsetup
