#pragma once
// Menus: a MenuItem is a clickable entry (caption, enabled, visible, checked); a PopupMenu
// owns its entries in order. A caption of "-" is a separator.
#include <QList>
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class MenuItem : public Control {
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
public:
    using Control::Control;
    bool isSeparator() const { return caption() == QLatin1String("-"); }
    bool checked() const { return checked_; }
    void setChecked(bool checked);

signals:
    void checkedChanged(bool checked);

private:
    bool checked_ = false;
};

class PopupMenu : public Control {
    Q_OBJECT
public:
    PopupMenu(QObject *parent, const QString &name);

    // Adds an entry owned by the menu and returns it.
    MenuItem &addItem(const QString &name, const QString &caption);
    void addSeparator();
    const QList<MenuItem *> &items() const { return items_; }
    // By form name, or nullptr.
    MenuItem *item(const QString &name) const;
    MenuItem *itemByCaption(const QString &caption) const;
    // Puts the entries named in `names` first, in that order; the others follow as they were.
    void arrange(const QStringList &names);

signals:
    void itemAdded(ui::MenuItem *item);

private:
    QList<MenuItem *> items_;
};

} // namespace ui
