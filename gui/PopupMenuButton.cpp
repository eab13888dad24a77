/*
 * A tool button whose drop-down is rebuilt from the ui::PopupMenu model each time it is about to
 * open, so the entries follow the model's current items.
 */
#include "PopupMenuButton.h"

#include <QMenu>

#include "ui/Menu.h"

PopupMenuButton::PopupMenuButton(ui::PopupMenu &model, const QString &text, QWidget *parent)
    : QToolButton(parent), model_(model)
{
    setText(text);
    setObjectName(model.name());
    // InstantPopup opens the menu on any click; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &PopupMenuButton::rebuild);
    rebuild();
}

void PopupMenuButton::rebuild()
{
    QMenu *popup = menu();
    popup->clear();
    for (ui::MenuItem *item : model_.items()) {
        if (!item->visible())
            continue;
        if (item->isSeparator()) {
            popup->addSeparator();
            continue;
        }
        QAction *action = popup->addAction(item->caption());
        action->setObjectName(item->objectName());
        action->setEnabled(item->enabled());
        // The item is the connection's context, so the link ends if the item is destroyed; the
        // next rebuild's clear deletes the old actions.
        connect(action, &QAction::triggered, item, [item] { item->click(); });
    }
}
