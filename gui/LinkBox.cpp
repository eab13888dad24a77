#include "LinkBox.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "BoundWidgets.h"
#include "shell/TfPrincipale.h"

LinkBox::LinkBox(TfPrincipale &form, QWidget *parent) : QGroupBox(QStringLiteral("Communication"), parent)
{
    setObjectName(QStringLiteral("gbLinks"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 6);
    row->setSpacing(18);
    for (ui::CheckBox *model : {&form.cbUSB, &form.cbCom, &form.cbIP}) {
        row->addWidget(bound::CheckBox(*model, this));
    }
}
