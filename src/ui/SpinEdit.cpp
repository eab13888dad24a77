/*
 * Holds an int value that is clamped into [min, max] whenever the value or the range changes. When
 * both limits are 0, no clamping happens. setRange() emits rangeChanged() first and then clamps
 * the current value again, so a listener sees the new range before any valueChanged().
 */
#include "ui/SpinEdit.h"

#include <algorithm>

namespace ui {

SpinEdit::SpinEdit(QObject *parent, const QString &name, int value, int minValue, int maxValue)
    : Control(parent, name), min_(minValue), max_(maxValue)
{
    // The initial value is clamped without any signal being emitted.
    value_ = clamp(value);
}

int SpinEdit::clamp(int value) const
{
    if (!hasLimits())
        return value;
    // If max is below min, min wins. For example, with the range 10..5, every value becomes 10.
    return std::clamp(value, min_, std::max(min_, max_));
}

void SpinEdit::setValue(int value)
{
    assign(this, value_, clamp(value), &SpinEdit::valueChanged);
}

void SpinEdit::setMinValue(int minValue)
{
    setRange(minValue, max_);
}

void SpinEdit::setMaxValue(int maxValue)
{
    setRange(min_, maxValue);
}

void SpinEdit::setRange(int minValue, int maxValue)
{
    if (min_ == minValue && max_ == maxValue)
        return;
    min_ = minValue;
    max_ = maxValue;
    emit rangeChanged(min_, max_);
    setValue(value_);
}

void SpinEdit::setIncrement(int increment)
{
    assign(this, increment_, increment, &SpinEdit::incrementChanged);
}

} // namespace ui
