#include "LinkOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "BoundWidgets.h"
#include "shell/TfPrincipale.h"

LinkOptions::LinkOptions(TfPrincipale &form, QWidget *parent) : QGroupBox(QStringLiteral("Liaisons"), parent)
{
    setObjectName(QStringLiteral("gbLinkOptions"));
    auto *row = new QHBoxLayout(this);

    auto *switches = new QVBoxLayout;
    for (ui::CheckBox *model : {&form.cbSynchro, &form.cbLogDev, &form.cbLogDev2, &form.cbLogChrono,
                                &form.cbAutoAdj, &form.cbPing}) {
        switches->addWidget(bound::CheckBox(*model, this));
    }
    switches->addStretch(1);
    row->addLayout(switches);

    // The spin edits carry no caption of their own: their hints say what they are.
    auto *values = new QFormLayout;
    for (ui::SpinEdit *model :
         {&form.eWait1, &form.eWait2, &form.eWait3, &form.jvComTimeOut, &form.jvUDPTimeOut}) {
        values->addRow(model->hint(), bound::SpinEdit(*model, this));
    }
    row->addLayout(values);
    row->addStretch(1);
}
