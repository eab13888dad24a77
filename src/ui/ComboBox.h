#pragma once
// A drop-down list (ComboBox, optionally editable) and a plain list box (ListBox).
// Both hold items and the selected index (-1: none); the combo box also has a text,
// which follows the selected item and may be typed when the box is editable.
// itemIndexChanged()/textChanged() are the change events; select(index), the user's
// choice, also emits clicked().
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class ListBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    ListBox(QObject *parent, const QString &name);

    const QStringList &items() const { return items_; }
    int count() const { return int(items_.size()); }
    QString item(int index) const { return items_.value(index); }
    int indexOf(const QString &text) const { return int(items_.indexOf(text)); }
    // Replaces the items; the selection is cleared.
    void setItems(const QStringList &items);
    int addItem(const QString &text);
    void clearItems() { setItems({}); }

    int itemIndex() const { return itemIndex_; }
    QString currentItem() const { return item(itemIndex_); }
    virtual void setItemIndex(int index);
    void select(int index);

signals:
    void itemsChanged(const QStringList &items);
    void itemIndexChanged(int index);

protected:
    QStringList items_;
    int itemIndex_ = -1;
};

class ComboBox : public ListBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
public:
    ComboBox(QObject *parent, const QString &name);

    QString text() const { return text_; }
    // Selects the item holding exactly this text; another text is kept only when editable.
    void setText(const QString &text);
    void setItemIndex(int index) override;
    bool editable() const { return editable_; }
    void setEditable(bool editable);

signals:
    void textChanged(const QString &text);
    void editableChanged(bool editable);

private:
    QString text_;
    bool editable_ = false;
};

} // namespace ui
