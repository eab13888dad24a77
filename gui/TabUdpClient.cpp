#include "TabUdpClient.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "PopupMenuButton.h"
#include "netsetup/NetSetupPanel.h"
#include "readers/ReadersPanel.h"

using namespace bound;

TabUdpClient::TabUdpClient(netsetup::NetSetupPanel &netsetup, readers::ReadersPanel &readers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(netsetup.tsUdpClient.name());
    auto *row = new QHBoxLayout(this);

    auto *macs = new QGroupBox(QStringLiteral("envoi UDP à"), this);
    auto *macColumn = new QVBoxLayout(macs);
    macColumn->addWidget(Edit(readers.eMac, macs));
    auto *list = new QListWidget(macs);
    list->setObjectName(readers.lbMacs.name());
    bind::listBox(readers.lbMacs, list);
    macColumn->addWidget(list, 1);
    auto *scan = new QHBoxLayout;
    scan->addWidget(Button(readers.bScanMac, macs));
    scan->addWidget(Button(readers.bVersion3, macs));
    macColumn->addLayout(scan);
    row->addWidget(macs);

    auto *frame = new QGroupBox(QStringLiteral("Aide à la saisie de trames"), this);
    auto *fields = new QFormLayout(frame);
    fields->addRow(QStringLiteral("trame à envoyer"), Edit(netsetup.frameText, frame));
    auto *parts = new QHBoxLayout;
    for (ui::Edit *part : {&netsetup.eIns, &netsetup.eP1, &netsetup.eP2, &netsetup.eP3}) {
        QLineEdit *e = Edit(*part, frame);
        e->setMaximumWidth(36);
        parts->addWidget(e);
    }
    parts->addWidget(new PopupMenuButton(readers.pmCommandes, QStringLiteral("Commandes"), frame));
    parts->addStretch(1);
    fields->addRow(QStringLiteral("Ins P1 P2 P3"), parts);
    auto *data = new QHBoxLayout;
    data->addWidget(Edit(netsetup.eData2, frame), 1);
    data->addWidget(Label(netsetup.lCnt, frame));
    fields->addRow(QStringLiteral("datas"), data);
    fields->addRow(QStringLiteral("adresse ip"), Edit(netsetup.eIPfixe, frame));
    row->addWidget(frame, 1);
}
