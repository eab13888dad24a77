#pragma once
// A number field with arrows. valueChanged() is its change event (every change).
// The value is kept within [minValue, maxValue] unless both are 0 (no limits, as the
// fields whose range the form leaves open).
#include "ui/Control.h"

namespace ui {

class SpinEdit : public Control {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue NOTIFY rangeChanged)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue NOTIFY rangeChanged)
    Q_PROPERTY(int increment READ increment WRITE setIncrement NOTIFY incrementChanged)
public:
    SpinEdit(QObject *parent, const QString &name, int value = 0, int minValue = 0, int maxValue = 0);

    int value() const { return value_; }
    void setValue(int value);
    int minValue() const { return min_; }
    void setMinValue(int minValue);
    int maxValue() const { return max_; }
    void setMaxValue(int maxValue);
    void setRange(int minValue, int maxValue);
    bool hasLimits() const { return min_ != 0 || max_ != 0; }
    int increment() const { return increment_; }
    void setIncrement(int increment);
    // The arrows: value +/- increment, within the limits.
    void stepUp() { setValue(value_ + increment_); }
    void stepDown() { setValue(value_ - increment_); }

signals:
    void valueChanged(int value);
    void rangeChanged(int minValue, int maxValue);
    void incrementChanged(int increment);

private:
    int clamp(int value) const;
    int value_ = 0;
    int min_ = 0;
    int max_ = 0;
    int increment_ = 1;
};

} // namespace ui
