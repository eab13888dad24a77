/*
 * Builds the mini encoding page as a two-column grid: four bound buttons, a status label spanning
 * both columns below them, and an empty stretching row.
 */
#include "TabEncodMini.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "BoundWidgets.h"
#include "cards/CardsPanel.h"

using namespace bound;

QWidget *createEncodMiniTab(cards::CardsPanel &cards, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(cards.tsEncodMini.name());
    auto *grid = new QGridLayout(page);
    // Column 0 holds syncOff above syncOn, and column 1 holds the encode button above its undo
    // button.
    grid->addWidget(Button(cards.syncOff, page), 0, 0);
    grid->addWidget(Button(cards.btnEncoder, page), 0, 1);
    grid->addWidget(Button(cards.btnRestEncod, page), 1, 1);
    grid->addWidget(Button(cards.syncOn, page), 1, 0);
    QLabel *status = Label(cards.encodeStatus, page);
    status->setMinimumWidth(120);
    grid->addWidget(status, 2, 0, 1, 2);
    // Stretching row 3, the row below the status, pins the controls to the top.
    grid->setRowStretch(3, 1);
    return page;
}
