#include "LinkOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Binders.h"
#include "shell/TfPrincipale.h"

LinkOptions::LinkOptions(TfPrincipale &form, QWidget *parent) : QGroupBox(QStringLiteral("Liaisons"), parent)
{
    setObjectName(QStringLiteral("gbLinkOptions"));
    auto *row = new QHBoxLayout(this);

    auto *switches = new QVBoxLayout;
    for (ui::CheckBox *model : {&form.cbSynchro, &form.cbLogDev, &form.cbLogDev2, &form.cbLogChrono,
                                &form.cbAutoAdj, &form.cbPing}) {
        auto *box = new QCheckBox(this);
        box->setObjectName(model->name());
        bind::checkBox(*model, box);
        switches->addWidget(box);
    }
    switches->addStretch(1);
    row->addLayout(switches);

    // The spin edits carry no caption of their own: their hints say what they are.
    auto *values = new QFormLayout;
    for (ui::SpinEdit *model :
         {&form.eWait1, &form.eWait2, &form.eWait3, &form.jvComTimeOut, &form.jvUDPTimeOut}) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(model->name());
        bind::spinEdit(*model, spin);
        values->addRow(model->hint(), spin);
    }
    row->addLayout(values);
    row->addStretch(1);
}
