/*
 * Builds the older IP reader setup tab from a netsetup::NetSetupPanel. A single group box, bound
 * to gbLectIP, holds a four-column grid: the new address with its octet labels, the class combo,
 * the address-mode radio group, the network and serial boxes with the baud rate, and a line for
 * typed commands with its send button.
 */
#include "TabAncienV4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Binders.h"
#include "BoundWidgets.h"
#include "RadioGroupWidget.h"
#include "netsetup/NetSetupPanel.h"

using namespace bound;

TabAncienV4::TabAncienV4(netsetup::NetSetupPanel &n, QWidget *parent) : QWidget(parent)
{
    setObjectName(n.tsAncienV4.name());
    auto *row = new QHBoxLayout(this);
    auto *group = new QGroupBox(this);
    group->setObjectName(n.gbLectIP.name());
    bind::groupBox(n.gbLectIP, group);
    auto *grid = new QGridLayout(group);

    grid->addWidget(Edit(n.eAddrIPNew, group), 0, 0, 1, 2);
    auto *octets = new QHBoxLayout;
    for (ui::Label *octet : n.lIP)
        octets->addWidget(Label(*octet, group));
    octets->addStretch(1);
    grid->addLayout(octets, 0, 2, 1, 2);
    grid->addWidget(Combo(n.cClass, group), 1, 0);
    auto *mode = new RadioGroupWidget(n.rgIP, group);
    mode->setObjectName(n.rgIP.name());
    // The radio group spans rows 1 and 2 of column 1, beside the two check boxes in column 2.
    grid->addWidget(mode, 1, 1, 2, 1);
    grid->addWidget(CheckBox(n.cbNetWrk, group), 1, 2);
    grid->addWidget(CheckBox(n.cbSerial, group), 2, 2);
    grid->addWidget(Combo(n.cbBaudRate, group), 2, 3);
    auto *typing = new QHBoxLayout;
    typing->addWidget(Edit(n.eTelNet, group), 1);
    typing->addWidget(Button(n.bSendTelNet, group));
    // The typing row spans all four columns, and its edit takes the spare width.
    grid->addLayout(typing, 3, 0, 1, 4);
    row->addWidget(group);
    row->addStretch(1);
}
