/*
 * A "Communication" group box with one bound check box for each of the USB, COM and IP link
 * models, placed left to right.
 */
#include "LinkBox.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "BoundWidgets.h"
#include "links/LinksPanel.h"

LinkBox::LinkBox(links::LinksPanel &links, QWidget *parent)
    : QGroupBox(QStringLiteral("Communication"), parent)
{
    setObjectName(QStringLiteral("gbLinks"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 6);
    row->setSpacing(18);
    for (ui::CheckBox *model : {&links.cbUSB, &links.cbCom, &links.cbIP}) {
        row->addWidget(bound::CheckBox(*model, this));
    }
}
