#pragma once
// A group of radio buttons: items, the selected index (-1: none) and the column count.
// setItemIndex() only selects; click(index), the user's choice, selects and emits clicked().
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class RadioGroup : public Control {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
public:
    RadioGroup(QObject *parent, const QString &name, const QString &caption = {});

    const QStringList &items() const { return items_; }
    int count() const { return int(items_.size()); }
    QString item(int index) const { return items_.value(index); }
    int indexOf(const QString &text) const { return int(items_.indexOf(text)); }
    // Replaces the items; the selection is cleared.
    void setItems(const QStringList &items);
    // Returns the index of the new item.
    int addItem(const QString &text);
    void setItem(int index, const QString &text);
    // Removes one item; the selection follows its item or is cleared when it was removed.
    void removeItem(int index);
    void clearItems() { setItems({}); }

    int itemIndex() const { return itemIndex_; }
    // Out-of-range values select nothing (-1).
    void setItemIndex(int index);
    int columns() const { return columns_; }
    void setColumns(int columns);

    // The user selects an item: emits clicked() when enabled.
    using Control::click;
    void click(int index);
    void click() override { click(itemIndex_); }

signals:
    void itemsChanged(const QStringList &items);
    void itemIndexChanged(int index);
    void columnsChanged(int columns);

private:
    QStringList items_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

} // namespace ui
