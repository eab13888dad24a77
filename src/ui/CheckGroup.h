#pragma once
// A group of check boxes (one check state per item). click(index), the user's action,
// toggles the item and emits clicked() and itemClicked(index).
#include <QList>
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class CheckGroup : public Control {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
public:
    CheckGroup(QObject *parent, const QString &name, const QString &caption = {});

    const QStringList &items() const { return items_; }
    int count() const { return int(items_.size()); }
    QString item(int index) const { return items_.value(index); }
    // Replaces the items, all unchecked.
    void setItems(const QStringList &items);

    bool isChecked(int index) const { return checked_.value(index, false); }
    void setChecked(int index, bool checked);
    void uncheckAll();
    // Bit i set for every checked item i (first 32 items).
    quint32 checkedMask() const;

    int columns() const { return columns_; }
    void setColumns(int columns);

    using Control::click;
    void click(int index);

signals:
    void itemsChanged(const QStringList &items);
    void itemCheckedChanged(int index, bool checked);
    void columnsChanged(int columns);
    void itemClicked(int index);

private:
    QStringList items_;
    QList<bool> checked_;
    int columns_ = 1;
};

} // namespace ui
