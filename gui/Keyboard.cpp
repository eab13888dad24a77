/*
 * Computes a widget order by walking a page's layouts recursively, going into splitters, scroll
 * areas and tab widgets, and uses that order in two ways. OrderTabs chains QWidget::setTabOrder
 * along it, and EnterRuns installs an Enter-key filter on the line and spin edits that clicks a
 * chosen button. SetUpPages applies both to page controls and page/button pairs found by object
 * name in the window; any name that is not found is skipped.
 */
#include "Keyboard.h"

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <tuple>
#include <vector>

namespace keyboard {

namespace {

// Declared ahead because WalkLayout and WalkWidget call each other.
void WalkWidget(QWidget *widget, QList<QWidget *> &out);

void WalkLayout(QLayout *layout, QList<QWidget *> &out)
{
    std::vector<std::tuple<int, int, QLayoutItem *>> items;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        // In a layout other than a grid, the item's index serves as its column with row 0, so
        // sorting keeps insertion order.
        int row = 0, column = i, rowSpan = 1, columnSpan = 1;
        if (grid)
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        items.emplace_back(row, column, layout->itemAt(i));
    }
    // A grid row by row, a box item by item.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const auto &[row, column, item] : items) {
        if (QWidget *w = item->widget())
            WalkWidget(w, out);
        else if (QLayout *inner = item->layout())
            WalkLayout(inner, out);
    }
}

void WalkWidget(QWidget *widget, QList<QWidget *> &out)
{
    // A widget is listed when it takes tab focus itself and has no focus proxy. Its children are
    // walked either way.
    if (widget->focusProxy() == nullptr && (widget->focusPolicy() & Qt::TabFocus))
        out << widget;
    // Splitter panes, scroll-area contents and tab pages are not layout items, so they are walked
    // here in index order; any other widget is walked through its layout.
    if (auto *splitter = qobject_cast<QSplitter *>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            WalkWidget(splitter->widget(i), out);
    } else if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            WalkWidget(area->widget(), out);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            WalkWidget(tabs->widget(i), out);
    } else if (widget->layout()) {
        WalkLayout(widget->layout(), out);
    }
}

class EnterFilter : public QObject {
public:
    EnterFilter(QPushButton *button, QObject *parent) : QObject(parent), button_(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Other keys pass through to normal handling, and so does Enter while the button is
        // disabled or hidden.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !button_->isEnabled() || !button_->isVisible())
            return QObject::eventFilter(watched, event);
        button_->click();
        // Returning true consumes the Enter, so the field does not handle it as well.
        return true;
    }

private:
    QPushButton *button_;
};

} // namespace

QList<QWidget *> LayoutOrder(QWidget *page)
{
    QList<QWidget *> out;
    WalkWidget(page, out);
    // The page itself is listed when it takes focus, so it is removed from its own order.
    out.removeAll(page);
    return out;
}

void OrderTabs(QWidget *page)
{
    const QList<QWidget *> order = LayoutOrder(page);
    // Links each consecutive pair; with fewer than two widgets nothing changes.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void EnterRuns(QWidget *page, QPushButton *button)
{
    // One filter, parented to the page, serves all its fields and is deleted with the page.
    auto *filter = new EnterFilter(button, page);
    for (QWidget *w : LayoutOrder(page)) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            w->installEventFilter(filter);
    }
}

void SetUpPages(QWidget *window)
{
    for (const char *control : {"JvPageControl1", "JvPageControl2"})
        if (auto *pages = window->findChild<QTabWidget *>(QLatin1String(control)))
            for (int i = 0; i < pages->count(); ++i)
                OrderTabs(pages->widget(i));
    const std::pair<const char *, const char *> mainButtons[] = {{"tsConfig", "bWriteCfg"},
                                                                 {"TabSheet6", "bWriteCfg2"}};
    for (const auto &[pageName, buttonName] : mainButtons) {
        auto *page = window->findChild<QWidget *>(QLatin1String(pageName));
        auto *button = page ? page->findChild<QPushButton *>(QLatin1String(buttonName)) : nullptr;
        if (button)
            EnterRuns(page, button);
    }
}

} // namespace keyboard
