/*
 * A "Liaisons" group box laid out in three columns. The first holds the link switches as bound
 * check boxes. The second is a form of timing and timeout spin edits, each labelled with its
 * model's hint. The third is a list bound to the panel's usbDevices model.
 */
#include "LinkOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "links/LinksPanel.h"
#include <QListWidget>

LinkOptions::LinkOptions(links::LinksPanel &links, QWidget *parent)
    : QGroupBox(QStringLiteral("Liaisons"), parent)
{
    setObjectName(QStringLiteral("gbLinkOptions"));
    auto *row = new QHBoxLayout(this);

    auto *switches = new QVBoxLayout;
    for (ui::CheckBox *model : {&links.cbSynchro, &links.cbLogDev, &links.cbLogDev2, &links.cbLogChrono,
                                &links.cbAutoAdj, &links.cbPing}) {
        switches->addWidget(bound::CheckBox(*model, this));
    }
    switches->addStretch(1);
    row->addLayout(switches);

    // The spin edits carry no caption of their own: their hints say what they are.
    auto *values = new QFormLayout;
    for (ui::SpinEdit *model :
         {&links.eWait1, &links.eWait2, &links.eWait3, &links.listageTimeout, &links.udpTimeout}) {
        values->addRow(model->hint(), bound::SpinEdit(*model, this));
    }
    row->addLayout(values);

    // The USB reader found by the last scan.
    auto *usb = new QListWidget(this);
    usb->setObjectName(links.usbDevices.name());
    // The list's height is capped at its minimum size hint.
    usb->setMaximumHeight(usb->minimumSizeHint().height());
    bind::listBox(links.usbDevices, usb);
    row->addWidget(usb);
    // The trailing stretch keeps the three columns packed to the left.
    row->addStretch(1);
}
