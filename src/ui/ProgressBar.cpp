/*
 * Progress bar model. Every position change goes through setPosition's clamp, and range setters
 * clamp the current position again after announcing the new range.
 */
#include "ui/ProgressBar.h"

#include <algorithm>

namespace ui {

ProgressBar::ProgressBar(QObject *parent, const QString &name, int maximum)
    : Control(parent, name), maximum_(maximum)
{
}

void ProgressBar::setPosition(int position)
{
    // The upper bound is max(minimum, maximum), so an inverted range such as minimum 10 and
    // maximum 5 pins the position at 10 instead of passing a reversed range to std::clamp.
    assign(this, position_, std::clamp(position, minimum_, std::max(minimum_, maximum_)),
           &ProgressBar::positionChanged);
}

void ProgressBar::setMinimum(int minimum)
{
    if (minimum == minimum_)
        return;
    minimum_ = minimum;
    emit rangeChanged(minimum_, maximum_);
    // Re-clamps the current position, e.g. position 80 becomes 50 when the maximum drops to 50.
    setPosition(position_);
}

void ProgressBar::setMaximum(int maximum)
{
    if (maximum == maximum_)
        return;
    maximum_ = maximum;
    emit rangeChanged(minimum_, maximum_);
    setPosition(position_);
}

void ProgressBar::setStep(int step)
{
    assign(this, step_, step, &ProgressBar::stepChanged);
}

} // namespace ui
