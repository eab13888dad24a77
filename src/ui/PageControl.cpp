/*
 * Tabbed page model. It keeps non-owned TabSheet pointers in order, plus an active index that is
 * -1 when no page is active. A page's shown() is emitted only when it becomes the active page.
 */
#include "ui/PageControl.h"

namespace ui {

PageControl::PageControl(QObject *parent, const QString &name) : Control(parent, name) {}

int PageControl::addPage(TabSheet *page)
{
    pages_.append(page);
    const int index = pageCount() - 1;
    emit pageAdded(index);
    // active_ starts at -1, so the first page added becomes active and receives shown().
    if (active_ < 0)
        setActivePageIndex(index);
    return index;
}

void PageControl::setActivePageIndex(int index)
{
    // Any out-of-range index, including pageCount(), is normalised to -1 (no active page).
    if (index < 0 || index >= pageCount())
        index = -1;
    // Reselecting the active page changes nothing, so shown() is not emitted again.
    if (!assign(this, active_, index, &PageControl::activePageChanged))
        return;
    if (TabSheet *p = activePage())
        emit p->shown();
}

void PageControl::setTabsVisible(bool visible)
{
    for (TabSheet *p : std::as_const(pages_))
        p->setTabVisible(visible);
}

} // namespace ui
