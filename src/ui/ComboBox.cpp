/*
 * ListBox keeps items and a selected index, with any out-of-range index turned into -1. ComboBox
 * overrides setItemIndex so that its text follows the selection, and setText maps a text back to
 * an index or keeps it as typed.
 */
#include "ui/ComboBox.h"

namespace ui {

ListBox::ListBox(QObject *parent, const QString &name) : Control(parent, name) {}

void ListBox::setItems(const QStringList &items)
{
    // The selection is cleared first, because the old index may not exist in the new list; the
    // virtual call also empties a non-editable combo's text.
    setItemIndex(-1);
    assign(this, items_, items, &ListBox::itemsChanged);
}

int ListBox::addItem(const QString &text)
{
    items_.append(text);
    emit itemsChanged(items_);
    // Appending leaves the current selection untouched.
    return count() - 1;
}

void ListBox::setItemIndex(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    assign(this, itemIndex_, index, &ListBox::itemIndexChanged);
}

void ListBox::select(int index)
{
    if (!enabled() || index < 0 || index >= count())
        return;
    setItemIndex(index);
    emit clicked();
}

ComboBox::ComboBox(QObject *parent, const QString &name) : ListBox(parent, name) {}

void ComboBox::setItemIndex(int index)
{
    ListBox::setItemIndex(index);
    // With no selection, an editable box keeps its typed text and a non-editable one is emptied.
    if (itemIndex_ >= 0)
        assign(this, text_, items_[itemIndex_], &ComboBox::textChanged);
    else if (!editable_)
        assign(this, text_, QString(), &ComboBox::textChanged);
}

void ComboBox::setText(const QString &text)
{
    const int index = indexOf(text);
    if (index >= 0) {
        setItemIndex(index);
        return;
    }
    // Calls the base version so the override does not overwrite the text assigned next; a
    // non-editable box drops an unknown text.
    ListBox::setItemIndex(-1);
    assign(this, text_, editable_ ? text : QString(), &ComboBox::textChanged);
}

void ComboBox::setEditable(bool editable)
{
    assign(this, editable_, editable, &ComboBox::editableChanged);
}

} // namespace ui
