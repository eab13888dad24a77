/*
 * Builds the log pages of several panels: the Bluetooth, passage and IP server pages each pair a
 * tab with its memo through memoPage, and the Bluetooth page adds a form of power-level spin boxes
 * and a button beside its log. The client card tab holds only the reader number field.
 */
#include "MemoPages.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "cards/CardsPanel.h"
#include "config/ConfigPanel.h"
#include "links/LinksPanel.h"
#include "tools/ToolsPanel.h"

namespace {

// A page named after its tab, with the memo's view in it; `extra` goes beside the view.
QWidget *memoPage(ui::TabSheet &tab, ui::Memo &memo, QWidget *parent, QLayout *extra = nullptr)
{
    auto *page = new QWidget(parent);
    page->setObjectName(tab.name());
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    auto *view = new QPlainTextEdit(page);
    view->setObjectName(memo.name());
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // No context menu; the view keeps at most 5000 blocks, and stretch 1 gives it all the width
    // the extra layout leaves.
    bind::memo(memo, view, nullptr, 5000);
    row->addWidget(view, 1);
    if (extra)
        row->addLayout(extra);
    return page;
}

} // namespace

QWidget *createBluetoothPage(config::ConfigPanel &config, QWidget *parent)
{
    auto *levels = new QFormLayout;
    // The controls are created on parent and move to the page once memoPage adds their layout to
    // its row.
    levels->addRow(QStringLiteral("Puissance haute"), bound::SpinEdit(config.bleHigh, parent));
    levels->addRow(QStringLiteral("Puissance basse"), bound::SpinEdit(config.bleLow, parent));
    levels->addRow(bound::Button(config.btnGetLevelBLE, parent));
    return memoPage(config.tsBluetooth, config.mmoBle, parent, levels);
}

QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent)
{
    return memoPage(tools.tsPassage, tools.mmoDegrade, parent);
}

QWidget *createIpServerTab(links::LinksPanel &links, QWidget *parent)
{
    return memoPage(links.tsIpServer, links.mLogTCP, parent);
}

QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(cards.tsClientCard.name());
    // The form layout is installed on the page itself; it holds a single row.
    auto *fields = new QFormLayout(page);
    fields->addRow(QStringLiteral("Num lecteur"), bound::SpinEdit(cards.eCCNumLectr, page));
    return page;
}
