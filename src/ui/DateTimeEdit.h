#pragma once
// A date and time picker that allows no date: its value is a QDateTime, null when no date
// is chosen. dateTimeChanged() is its change event.
#include <QDateTime>

#include "ui/Control.h"

namespace ui {

class DateTimeEdit : public Control {
    Q_OBJECT
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime NOTIFY dateTimeChanged)
public:
    DateTimeEdit(QObject *parent, const QString &name, const QDateTime &value = {});

    QDateTime dateTime() const { return value_; }
    // An invalid value is stored as no date.
    void setDateTime(const QDateTime &value);
    bool hasDate() const { return !value_.isNull(); }

signals:
    void dateTimeChanged(const QDateTime &value);

private:
    QDateTime value_;
};

} // namespace ui
