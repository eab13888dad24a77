#pragma once
// The card memory grid window "Carte complète", bound to its model TfrmCCGrid: created on
// the first "aff grille" as a child of the main window, then only shown again (modeless).
#include <QDialog>

namespace cards {
class TfrmCCGrid;
}

class CardGridDialog : public QDialog {
    Q_OBJECT
public:
    CardGridDialog(cards::TfrmCCGrid &grid, QWidget *parent = nullptr);

    // Shows the window of `grid` over `window`, creating it the first time.
    static CardGridDialog *showFor(cards::TfrmCCGrid &grid, QWidget *window);
};
