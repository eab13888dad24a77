/*
 * Lays out the log and listing options tab as a row of titled check-box columns drawn from four
 * panels, followed by the links' own options widget and a stretch. The helper column() lets
 * options from different panels share one group, as the Log column does.
 */
#include "TabOptionsLog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BoundWidgets.h"
#include "LinkOptions.h"
#include "links/LinksPanel.h"
#include "netsetup/NetSetupPanel.h"
#include "readers/ReadersPanel.h"
#include "shell/Shell.h"

namespace {

// Makes a titled group with one bound check box per pointer, in list order, and a stretch below
// them. Each pointer is dereferenced, so none may be null.
QGroupBox *column(const QString &title, std::initializer_list<ui::CheckBox *> boxes, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(group);
    for (ui::CheckBox *box : boxes)
        layout->addWidget(bound::CheckBox(*box, group));
    layout->addStretch(1);
    return group;
}

} // namespace

TabOptionsLog::TabOptionsLog(shell::Shell &shell, links::LinksPanel &links, readers::ReadersPanel &readers,
                             netsetup::NetSetupPanel &netsetup, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(shell.tsOptionsLog.name());
    auto *row = new QHBoxLayout(this);
    // The Log column combines the links debug box, the shell save box and the netsetup UDP logging
    // box.
    row->addWidget(
        column(QStringLiteral("Log"), {&links.cbLogDbg, &shell.cbSave, &netsetup.cbLogUdpAll}, this));
    row->addWidget(column(QStringLiteral("Logiciels Orvel"), {&shell.cbSRV}, this));
    row->addWidget(column(QStringLiteral("Listage"),
                          {&readers.cbDetectFMI, &readers.cbVersionAuto, &readers.cbBroadcast}, this));
    row->addWidget(new LinkOptions(links, this));
    row->addStretch(1);
}
