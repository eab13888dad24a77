#include "TabConfig2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Binders.h"
#include "CheckGroupWidget.h"
#include "BoundWidgets.h"
#include "shell/TfPrincipale.h"

using namespace bound;

TabConfig2::TabConfig2(TfPrincipale &form, QWidget *parent) : QWidget(parent)
{
    setObjectName(form.TabSheet6.name());
    auto *column = new QVBoxLayout(this);
    QLabel *banner = Label(form.Label42, this);
    banner->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #c00000; }"));
    column->addWidget(banner);

    // The card types panel, shown for the readers that have card types.
    auto *panel = new QWidget(this);
    panel->setObjectName(form.pTypeCartes.name());
    bind::control(form.pTypeCartes, panel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *types = new CheckGroupWidget(form.cbxgCCartes, panel);
    types->setObjectName(form.cbxgCCartes.name());
    panelLayout->addWidget(types);
    column->addWidget(panel);
    column->addWidget(Label(form.Label19, this));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(form.bVersion2, this));
    buttons->addWidget(Button(form.bWriteCfg2, this));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}
