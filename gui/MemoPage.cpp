/*
 * Builds a page named after its tab with a fixed-font view of the memo, bound with no context menu
 * and a 5000-block cap; the view takes all spare width, and extra keeps its own size beside it.
 */
#include "MemoPage.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>

#include "Binders.h"
#include "ui/Memo.h"
#include "ui/PageControl.h"

QWidget *createMemoPage(ui::TabSheet &tab, ui::Memo &memo, QWidget *parent, QLayout *extra)
{
    auto *page = new QWidget(parent);
    page->setObjectName(tab.name());
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    auto *view = new QPlainTextEdit(page);
    view->setObjectName(memo.name());
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    bind::memo(memo, view, nullptr, 5000);
    row->addWidget(view, 1);
    if (extra)
        row->addLayout(extra);
    return page;
}
