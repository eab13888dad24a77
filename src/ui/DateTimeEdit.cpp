/*
 * Holds an optional date and time; both the constructor and setDateTime store an invalid QDateTime
 * as a null one, which makes hasDate() false.
 */
#include "ui/DateTimeEdit.h"

namespace ui {

DateTimeEdit::DateTimeEdit(QObject *parent, const QString &name, const QDateTime &value)
    : Control(parent, name),
      value_(value.isValid() ? value : QDateTime())
{
}

void DateTimeEdit::setDateTime(const QDateTime &value)
{
    assign(this, value_, value.isValid() ? value : QDateTime(), &DateTimeEdit::dateTimeChanged);
}

} // namespace ui
