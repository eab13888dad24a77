/*
 * Menu models. A PopupMenu creates its MenuItems as QObject children, so the menu owns them. It
 * also keeps their order in items_, which lookups and arrange() use.
 */
#include "ui/Menu.h"

namespace ui {

void MenuItem::setChecked(bool checked)
{
    assign(this, checked_, checked, &MenuItem::checkedChanged);
}

PopupMenu::PopupMenu(QObject *parent, const QString &name) : Control(parent, name) {}

MenuItem &PopupMenu::addItem(const QString &name, const QString &caption)
{
    // The menu is the QObject parent, so its items are destroyed with it.
    auto *entry = new MenuItem(this, name, caption);
    items_.append(entry);
    emit itemAdded(entry);
    return *entry;
}

void PopupMenu::addSeparator()
{
    // A separator is an entry with an empty name and a "-" caption.
    addItem(QString(), QStringLiteral("-"));
}

MenuItem *PopupMenu::item(const QString &name) const
{
    // Returns the first match in the current order.
    for (MenuItem *entry : items_)
        if (entry->objectName() == name)
            return entry;
    return nullptr;
}

MenuItem *PopupMenu::itemByCaption(const QString &caption) const
{
    for (MenuItem *entry : items_)
        if (entry->caption() == caption)
            return entry;
    return nullptr;
}

void PopupMenu::arrange(const QStringList &names)
{
    QList<MenuItem *> arranged;
    // Names that match no entry are skipped. For example, items A, B, C with names [C, X, A]
    // become C, A, B. No signal is emitted for the new order.
    for (const QString &name : names)
        if (MenuItem *entry = item(name))
            arranged.append(entry);
    for (MenuItem *entry : items_)
        if (!arranged.contains(entry))
            arranged.append(entry);
    items_ = arranged;
}

} // namespace ui
