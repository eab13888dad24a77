/*
 * Builds the card-types tab as one column, in this order: a bold red banner, a panel holding the
 * card-type check group, a notice label, a row with the version and write buttons, then a stretch.
 * The panel is tied to config.pTypeCartes through bind::control, and the notice label sits outside
 * it, directly below it in the column. Each widget takes its object name from the name of its
 * model.
 */
#include "TabConfig2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "CheckGroupWidget.h"
#include "config/ConfigPanel.h"
#include "readers/ReadersPanel.h"

using namespace bound;

TabConfig2::TabConfig2(config::ConfigPanel &config, readers::ReadersPanel &readers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(config.tsConfig2.name());
    auto *column = new QVBoxLayout(this);
    QLabel *banner = Label(config.antennaBanner, this);
    banner->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #c00000; }"));
    column->addWidget(banner);

    // The card types panel, shown for the readers that have card types.
    auto *panel = new QWidget(this);
    panel->setObjectName(config.pTypeCartes.name());
    bind::control(config.pTypeCartes, panel);
    auto *panelLayout = new QVBoxLayout(panel);
    // Zero margins keep the check group in line with the banner and notice above and below the
    // panel.
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *types = new CheckGroupWidget(config.cbxgCCartes, panel);
    types->setObjectName(config.cbxgCCartes.name());
    panelLayout->addWidget(types);
    column->addWidget(panel);
    column->addWidget(Label(config.cardTypesUnavailable, this));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(readers.bVersion2, this));
    buttons->addWidget(Button(config.bWriteCfg2, this));
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The closing stretch holds the widgets at the top when the tab is taller than they need.
    column->addStretch(1);
}
