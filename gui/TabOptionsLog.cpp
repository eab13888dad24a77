#include "TabOptionsLog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BoundWidgets.h"
#include "LinkOptions.h"
#include "shell/TfPrincipale.h"

TabOptionsLog::TabOptionsLog(TfPrincipale &form, QWidget *parent) : QWidget(parent)
{
    setObjectName(form.tsOptionsLog.name());
    auto *row = new QHBoxLayout(this);

    auto *logs = new QGroupBox(QStringLiteral("Log"), this);
    auto *logsColumn = new QVBoxLayout(logs);
    logsColumn->addWidget(bound::CheckBox(form.cbLogDbg, logs));
    logsColumn->addWidget(bound::CheckBox(form.cbSave, logs));
    logsColumn->addStretch(1);
    row->addWidget(logs);

    auto *others = new QGroupBox(QStringLiteral("Logiciels Orvel"), this);
    auto *othersColumn = new QVBoxLayout(others);
    othersColumn->addWidget(bound::CheckBox(form.cbSRV, others));
    othersColumn->addStretch(1);
    row->addWidget(others);
    row->addWidget(new LinkOptions(form, this));
    row->addStretch(1);
}
