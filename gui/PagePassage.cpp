/*
 * Builds the Passage page: a column of six passage and clock buttons and a date and a time edit,
 * held at the top by a stretch, set beside the offline passage log.
 */
#include "PagePassage.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "MemoPage.h"
#include "tools/ToolsPanel.h"

QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent)
{
    auto *side = new QVBoxLayout;
    for (ui::Button *b : {&tools.btnPassMem, &tools.btnPassGet, &tools.btnPassRazLog, &tools.btnPassRazUsr,
                          &tools.btnPassReadRTC, &tools.btnPassWriteRTC})
        side->addWidget(bound::Button(*b, nullptr));
    auto *date = new QDateTimeEdit;
    date->setObjectName(tools.edtPassDate.name());
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Date and time are two widgets bound to separate models, one shown as day/month/year, the
    // other as hours:minutes:seconds.
    bind::dateTimeEdit(tools.edtPassDate, date);
    auto *time = new QDateTimeEdit;
    time->setObjectName(tools.edtPassTime.name());
    time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    bind::dateTimeEdit(tools.edtPassTime, time);
    side->addWidget(date);
    side->addWidget(time);
    side->addStretch(1);
    return createMemoPage(tools.tsPassage, tools.mmoDegrade, parent, side);
}
