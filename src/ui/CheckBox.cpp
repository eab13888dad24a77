/*
 * setChecked() notifies only on a real change; click() toggles through it and then reports the
 * click.
 */
#include "ui/CheckBox.h"

namespace ui {

CheckBox::CheckBox(QObject *parent, const QString &name, const QString &caption, bool checked)
    : Control(parent, name, caption), checked_(checked)
{
}

void CheckBox::setChecked(bool checked)
{
    assign(this, checked_, checked, &CheckBox::checkedChanged);
}

void CheckBox::click()
{
    if (!enabled())
        return;
    setChecked(!checked_);
    emit clicked();
}

} // namespace ui
