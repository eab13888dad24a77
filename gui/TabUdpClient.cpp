/*
 * Builds the UDP client page as three groups side by side. The first holds the target MAC with the
 * list of found MACs and the scan and send buttons. The second is the frame input help, with the
 * IP configuration help nested inside it. The third is the step-by-step IP configuration column.
 * The constructor also installs netsetup.ShowWizard, so the panel opens its wizard through
 * WizardDialog::run over this tab's window.
 */
#include "TabUdpClient.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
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
#include "WizardDialog.h"
#include "netsetup/NetSetupPanel.h"
#include "readers/ReadersPanel.h"

using namespace bound;

namespace {

// Returns a read-only edit at most 110 pixels wide, used for the second field of each address row.
QWidget *hexShown(ui::Edit &model, QWidget *parent)
{
    QLineEdit *e = Edit(model, parent);
    e->setReadOnly(true);
    e->setMaximumWidth(110);
    return e;
}

} // namespace

TabUdpClient::TabUdpClient(netsetup::NetSetupPanel &netsetup, readers::ReadersPanel &readers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(netsetup.tsUdpClient.name());
    // The callback captures this, so it must not run after the tab is destroyed. It looks up
    // window() at each call and returns what run returns: true only when the dialog was accepted
    // and the wizard reports acceptance.
    netsetup.ShowWizard = [this](netsetup::TfrmWizard &w) { return WizardDialog::run(w, window()); };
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
    auto *sends = new QHBoxLayout;
    sends->addWidget(Button(netsetup.bSendUDP, macs));
    sends->addWidget(Button(netsetup.bSendC, macs));
    macColumn->addLayout(sends);
    macColumn->addWidget(Button(netsetup.bInfoCnx, macs));
    row->addWidget(macs);

    auto *frame = new QGroupBox(QStringLiteral("Aide à la saisie de trames"), this);
    auto *fields = new QFormLayout(frame);
    fields->addRow(QStringLiteral("trame à envoyer"), Edit(netsetup.frameText, frame));
    auto *parts = new QHBoxLayout;
    // The instruction and its three parameters go in short edits of at most 36 pixels, in that
    // order, followed by the command menu and a stretch.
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

    // The IP help group is a child of the frame group and becomes the last row of its form.
    auto *config = new QGroupBox(QStringLiteral("Aide à la saisie de trame de configuration IP"), frame);
    auto *grid = new QGridLayout(config);
    // Each row pairs the dotted edit with the read-only one: row 0 is the fixed IP, row 1 the mask
    // and row 2 the gateway. Column 2 then places the fixed-IP switch, ping and btn4 on those same
    // three rows.
    const std::pair<ui::Edit *, ui::Edit *> addresses[] = {
        {&netsetup.eIPfixe, &netsetup.ipHex},
        {&netsetup.eMask, &netsetup.maskHex},
        {&netsetup.eGateway, &netsetup.gatewayHex},
    };
    int line = 0;
    for (const auto &[dotted, hex] : addresses) {
        grid->addWidget(Edit(*dotted, config), line, 0);
        grid->addWidget(hexShown(*hex, config), line, 1);
        ++line;
    }
    grid->addWidget(CheckBox(netsetup.cbIpFix, config), 0, 2);
    grid->addWidget(Button(netsetup.btnPing, config), 1, 2);
    grid->addWidget(Button(netsetup.btn4, config), 2, 2);
    fields->addRow(config);
    // Only the frame group stretches, so the MAC and steps columns keep their natural width.
    row->addWidget(frame, 1);

    auto *steps = new QGroupBox(QStringLiteral("Configuration IP via UDP"), this);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->addWidget(Label(netsetup.lStep1, steps));
    // The step 2, wizard and step 4 buttons sit between the step 1 and step 5 labels.
    for (ui::Button *b : {&netsetup.bStep2, &netsetup.bWizard, &netsetup.bStep4})
        stepColumn->addWidget(Button(*b, steps));
    stepColumn->addWidget(Label(netsetup.lStep5, steps));
    stepColumn->addWidget(Button(netsetup.btn13, steps));
    stepColumn->addStretch(1);
    stepColumn->addWidget(new QLabel(QStringLiteral("config via UDP - RC2"), steps));
    row->addWidget(steps);
}
