/*
 * Builds the modeless window for a cards::TfrmCCGrid model: a table bound to the model's memory
 * grid on the left, and on the right a column of bound labels, buttons, a popup-menu button,
 * status labels and a text log. Each widget takes its object name from its model, and so does the
 * dialog itself. showFor depends on that name to find and reuse the dialog already created under a
 * window, instead of building a second one.
 */
#include "CardGridDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "PopupMenuButton.h"
#include "cards/TfrmCCGrid.h"

using namespace bound;

CardGridDialog::CardGridDialog(cards::TfrmCCGrid &g, QWidget *parent) : QDialog(parent)
{
    setObjectName(g.objectName());
    setWindowTitle(g.caption());
    // Qt::Window makes the dialog a top-level window with its own frame even though it has a
    // parent; only the close and minimise buttons are requested.
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(false);

    auto *row = new QHBoxLayout(this);
    auto *table = new QTableWidget(this);
    table->setObjectName(g.sgCardMem.name());
    // The callback gives each cell its background: highlighted cells get the model's kHighlight
    // colour, and all others get a default-constructed QColor.
    bind::grid(g.sgCardMem, table, [](int r, int c) {
        return cards::TfrmCCGrid::Highlighted(r, c)
                   ? QColor(cards::TfrmCCGrid::kHighlight.red(), cards::TfrmCCGrid::kHighlight.green(),
                            cards::TfrmCCGrid::kHighlight.blue())
                   : QColor();
    });
    // Wide enough for "$0F" and two hex digits in the window's font.
    table->horizontalHeader()->setDefaultSectionSize(36);
    table->verticalHeader()->setDefaultSectionSize(18);
    // Seventeen sections each way plus 4 pixels of frame: 17 × 36 + 4 = 616 wide and 17 × 18 + 4 =
    // 310 high.
    table->setMinimumSize(17 * 36 + 4, 17 * 18 + 4);
    // Stretch 1 gives the table all the extra width, so the side column keeps its natural width.
    row->addWidget(table, 1);

    auto *side = new QVBoxLayout;
    QLabel *title = Label(g.titleLabel, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    side->addWidget(title);
    auto *full = new QHBoxLayout;
    full->addWidget(Button(g.bReadFullCard, this));
    full->addWidget(Button(g.bWriteFullCard, this));
    side->addLayout(full);
    side->addWidget(Label(g.lTimer, this));
    auto *buttons = new QGridLayout;
    // The eight action buttons, placed four rows of two in this array's order.
    ui::Button *grid[][2] = {{&g.initGrid, &g.initArray},
                             {&g.fillArrayFromControls, &g.fillArrayFromGrid},
                             {&g.useArray, &g.fillGrid},
                             {&g.updateGrid, &g.writeConfigCard}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            buttons->addWidget(Button(*grid[r][c], this), r, c);
    side->addLayout(buttons);

    auto *special = new PopupMenuButton(g.pmActions, g.btnSpecial.caption(), this);
    special->setObjectName(g.btnSpecial.name());
    // The popup menu is named after pmActions so that it can be found by its model's name, like
    // the other widgets.
    special->menu()->setObjectName(g.pmActions.name());
    bind::control(g.btnSpecial, special);
    side->addWidget(special);

    auto *checks = new QHBoxLayout;
    for (ui::Label *label : {&g.checkLabel, &g.signatureLabel, &g.configCheckLabel, &g.teaLabel})
        checks->addWidget(Label(*label, this));
    side->addLayout(checks);
    auto *tea = new QPlainTextEdit(this);
    tea->setObjectName(g.mTEALog.name());
    tea->setMaximumHeight(90);
    bind::memo(g.mTEALog, tea);
    side->addWidget(tea);
    side->addStretch(1);
    row->addLayout(side);
}

CardGridDialog *CardGridDialog::showFor(cards::TfrmCCGrid &grid, QWidget *window)
{
    // Looks up the dialog among the window's children by the model's object name, which the
    // constructor gave it. Without a window there is no lookup, so each call creates a new
    // parentless dialog.
    auto *dialog = window ? window->findChild<CardGridDialog *>(grid.objectName()) : nullptr;
    if (!dialog)
        dialog = new CardGridDialog(grid, window);
    // raise and activateWindow bring a dialog that is already open to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
