#include <QSignalBlocker>
#include <QTabWidget>

#include "Binders.h"
#include "ui/Controls.h"

namespace bind {

void pages(ui::PageControl &model, QTabWidget *widget)
{
    control(model, widget);
    // Tabs shown or hidden move the widget's current tab without the user: the model keeps
    // its active page, which the widget shows whenever its tab is shown (a page made active
    // while its tab was hidden shows once the tab does).
    const auto applyVisibility = [&model, widget] {
        bool any = false;
        {
            const QSignalBlocker block(widget);
            for (int i = 0; i < model.pageCount() && i < widget->count(); ++i) {
                const bool shown = model.page(i)->tabVisible();
                widget->setTabVisible(i, shown);
                any = any || shown;
            }
            widget->setHidden(!any || !model.visible());
        }
        const int active = model.activePageIndex();
        if (active >= 0 && active < widget->count() && widget->isTabVisible(active)) {
            const QSignalBlocker block(widget);
            widget->setCurrentIndex(active);
        }
    };
    for (int i = 0; i < model.pageCount() && i < widget->count(); ++i) {
        ui::TabSheet *page = model.page(i);
        widget->setTabText(i, page->caption());
        QObject::connect(page, &ui::Control::captionChanged, widget,
                         [widget, i](const QString &caption) { widget->setTabText(i, caption); });
        QObject::connect(page, &ui::Control::visibleChanged, widget, applyVisibility);
        QObject::connect(page, &ui::Control::enabledChanged, widget,
                         [widget, i](bool enabled) { widget->setTabEnabled(i, enabled); });
    }
    QObject::connect(&model, &ui::Control::visibleChanged, widget, applyVisibility);
    applyVisibility();
    widget->setCurrentIndex(qMax(0, model.activePageIndex()));
    QObject::connect(&model, &ui::PageControl::activePageChanged, widget, [widget](int index) {
        const QSignalBlocker block(widget);
        widget->setCurrentIndex(index);
    });
    QObject::connect(widget, &QTabWidget::currentChanged, &model,
                     [&model](int index) { model.setActivePageIndex(index); });
}

} // namespace bind
