/*
 * Keeps a list of item texts and a selected index that is either inside that list or -1. Each edit
 * emits the matching change signal. Removing an item shifts the selection so it still names the
 * same text. click() selects an item and emits clicked(), but only when the control is enabled.
 */
#include "ui/RadioGroup.h"

namespace ui {

RadioGroup::RadioGroup(QObject *parent, const QString &name, const QString &caption)
    : Control(parent, name, caption)
{
}

void RadioGroup::setItems(const QStringList &items)
{
    // The selection is cleared before the items are replaced, so a view never pairs the old index
    // with the new list.
    setItemIndex(-1);
    assign(this, items_, items, &RadioGroup::itemsChanged);
}

int RadioGroup::addItem(const QString &text)
{
    items_.append(text);
    emit itemsChanged(items_);
    // The new item goes at the end, and the selection is left as it was.
    return count() - 1;
}

void RadioGroup::setItem(int index, const QString &text)
{
    if (index < 0 || index >= count() || items_[index] == text)
        return;
    items_[index] = text;
    emit itemsChanged(items_);
}

void RadioGroup::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    // Example: with items A, B, C and C selected (2), removing 0 moves the selection to 1, still
    // on C. Removing 2 instead gives -1.
    int selected = itemIndex_;
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
    items_.removeAt(index);
    // The index first, so that a view never sees an index beyond the items.
    if (selected != itemIndex_) {
        itemIndex_ = selected;
        emit itemIndexChanged(itemIndex_);
    }
    emit itemsChanged(items_);
}

void RadioGroup::setItemIndex(int index)
{
    // An empty list makes every index -1.
    if (index < 0 || index >= count())
        index = -1;
    assign(this, itemIndex_, index, &RadioGroup::itemIndexChanged);
}

void RadioGroup::setColumns(int columns)
{
    assign(this, columns_, qMax(1, columns), &RadioGroup::columnsChanged);
}

void RadioGroup::click(int index)
{
    // A disabled control, or an index outside the items, changes nothing and emits nothing. This
    // also covers click() with no selection (-1).
    if (!enabled() || index < 0 || index >= count())
        return;
    setItemIndex(index);
    emit clicked();
}

} // namespace ui
