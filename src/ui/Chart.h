#pragma once
// A line chart of values by their position (0, 1, 2 ...), its Y axis from 0 to a maximum,
// and an optional horizontal line (the average). changed() follows every change.
#include <QList>
#include <QString>

#include <optional>

#include "ui/Control.h"

namespace ui {

class LineChart : public Control {
    Q_OBJECT
public:
    LineChart(QObject *parent, const QString &name) : Control(parent, name) {}

    const QList<qint32> &points() const { return points_; }
    int yMaximum() const { return yMaximum_; }
    const std::optional<qint32> &level() const { return level_; }

    // No point, the Y axis 0 to `yMaximum`, no level line.
    void clear(int yMaximum = 10);
    // Appends a point; the Y maximum grows to hold it.
    void addPoint(qint32 value);
    void setLevel(std::optional<qint32> level);
    // The axes' titles, with their units.
    QString xTitle() const { return xTitle_; }
    QString yTitle() const { return yTitle_; }
    void setAxisTitles(const QString &x, const QString &y)
    {
        xTitle_ = x;
        yTitle_ = y;
        emit changed();
    }

signals:
    void changed();

private:
    QList<qint32> points_;
    int yMaximum_ = 10;
    std::optional<qint32> level_;
    QString xTitle_;
    QString yTitle_;
};

} // namespace ui
