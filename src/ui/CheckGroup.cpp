/*
 * Keeps item captions alongside a check-state list of the same length. setItems() resets every
 * state to unchecked to keep that length, and setChecked(), uncheckAll() and click() all go
 * through one bounds-checked path that emits only on a real change.
 */
#include "ui/CheckGroup.h"

namespace ui {

CheckGroup::CheckGroup(QObject *parent, const QString &name, const QString &caption)
    : Control(parent, name, caption)
{
}

void CheckGroup::setItems(const QStringList &items)
{
    items_ = items;
    checked_ = QList<bool>(items.size(), false);
    emit itemsChanged(items_);
}

void CheckGroup::setChecked(int index, bool checked)
{
    // Out-of-range indexes and unchanged states are ignored silently, so uncheckAll() emits only
    // for items that were checked.
    if (index < 0 || index >= count() || checked_[index] == checked)
        return;
    checked_[index] = checked;
    emit itemCheckedChanged(index, checked);
}

void CheckGroup::uncheckAll()
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, false);
}

quint32 CheckGroup::checkedMask() const
{
    quint32 mask = 0;
    // Items past the 32nd cannot fit a quint32 and are left out; for example, items 0 and 2
    // checked give a mask of 5.
    for (int i = 0; i < count() && i < 32; ++i)
        if (checked_[i])
            mask |= quint32(1) << i;
    return mask;
}

void CheckGroup::setColumns(int columns)
{
    // A value below one column is raised to 1.
    assign(this, columns_, qMax(1, columns), &CheckGroup::columnsChanged);
}

void CheckGroup::click(int index)
{
    if (!enabled() || index < 0 || index >= count())
        return;
    setChecked(index, !checked_[index]);
    emit itemClicked(index);
    emit clicked();
}

} // namespace ui
