#pragma once
// The IP wizard "Assistant", bound to its model TfrmWizard: one page at a time, the page
// buttons, shown modally over the main window.
#include <QDialog>

namespace netsetup {
class TfrmWizard;
}

class WizardDialog : public QDialog {
    Q_OBJECT
public:
    WizardDialog(netsetup::TfrmWizard &wizard, QWidget *parent = nullptr);

    // Shows the wizard modally; true when it was finished.
    static bool run(netsetup::TfrmWizard &wizard, QWidget *parent);
};
