#pragma once
// The keyboard on the window's pages: the tab order follows the page's layouts, and Enter in
// a field of a page runs that page's main button.
#include <QList>

class QPushButton;
class QWidget;

namespace keyboard {

// The widgets of `page` that Tab reaches, in the order of its layouts: boxes item by item,
// grids row by row, splitters, scroll areas and group boxes in place, page controls page by
// page.
QList<QWidget *> LayoutOrder(QWidget *page);
// Sets the tab order of `page` to its layout order.
void OrderTabs(QWidget *page);
// Enter in a text or number field of `page` clicks `button` when it is enabled and shown.
void EnterRuns(QWidget *page, QPushButton *button);
// The window's pages: each page's tab order, and Enter on the pages that have a main button
// ("Config": "Ecrire Config", "Config2": "Ecrire").
void SetUpPages(QWidget *window);

} // namespace keyboard
