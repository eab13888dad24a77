/*
 * Keeps the chart's points, Y maximum and level line, and emits changed() after each of these
 * mutations.
 */
#include "ui/Chart.h"

namespace ui {

void LineChart::clear(int yMaximum)
{
    points_.clear();
    yMaximum_ = yMaximum;
    level_.reset();
    emit changed();
}

void LineChart::addPoint(qint32 value)
{
    points_ << value;
    // The maximum only grows here; only clear() lowers it.
    if (value > yMaximum_)
        yMaximum_ = value;
    emit changed();
}

void LineChart::setLevel(std::optional<qint32> level)
{
    level_ = level;
    emit changed();
}

} // namespace ui
