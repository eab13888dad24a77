#pragma once
// Tabbed pages. A TabSheet is one page: caption, tab visibility (Control::visible) and
// the shown() event when it becomes the active page. A PageControl holds its pages in
// order (it does not own them) and the active page index.
#include <QList>

#include "ui/Control.h"

namespace ui {

class TabSheet : public Control {
    Q_OBJECT
public:
    using Control::Control;
    // The tab is shown (Control::visible is the tab's visibility).
    bool tabVisible() const { return visible(); }
    void setTabVisible(bool visible) { setVisible(visible); }

signals:
    // The page has become the active page (its show event).
    void shown();
};

class PageControl : public Control {
    Q_OBJECT
    Q_PROPERTY(int activePageIndex READ activePageIndex WRITE setActivePageIndex NOTIFY activePageChanged)
public:
    PageControl(QObject *parent, const QString &name);

    // Appends a page; the first page added becomes the active page. Returns its index.
    int addPage(TabSheet *page);
    int pageCount() const { return int(pages_.size()); }
    TabSheet *page(int index) const { return pages_.value(index); }
    const QList<TabSheet *> &pages() const { return pages_; }
    int indexOf(const TabSheet *page) const { return int(pages_.indexOf(const_cast<TabSheet *>(page))); }

    int activePageIndex() const { return active_; }
    TabSheet *activePage() const { return page(active_); }
    // Makes the page active and emits its shown() event; -1 or out of range: none.
    void setActivePageIndex(int index);
    void setActivePage(TabSheet *page) { setActivePageIndex(indexOf(page)); }
    // Shows or hides every tab at once.
    void setTabsVisible(bool visible);

signals:
    void activePageChanged(int index);
    void pageAdded(int index);

private:
    QList<TabSheet *> pages_;
    int active_ = -1;
};

} // namespace ui
