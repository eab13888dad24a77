#pragma once
// A progress bar: minimum, maximum, position and the step of stepIt().
#include "ui/Control.h"

namespace ui {

class ProgressBar : public Control {
    Q_OBJECT
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum NOTIFY rangeChanged)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum NOTIFY rangeChanged)
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
public:
    ProgressBar(QObject *parent, const QString &name, int maximum = 100);

    int position() const { return position_; }
    // Kept within [minimum, maximum].
    void setPosition(int position);
    int minimum() const { return minimum_; }
    void setMinimum(int minimum);
    int maximum() const { return maximum_; }
    void setMaximum(int maximum);
    int step() const { return step_; }
    void setStep(int step);
    // Advances by `step`, stopping at the maximum.
    void stepIt() { setPosition(position_ + step_); }
    void stepBy(int delta) { setPosition(position_ + delta); }

signals:
    void positionChanged(int position);
    void rangeChanged(int minimum, int maximum);
    void stepChanged(int step);

private:
    int position_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int step_ = 1;
};

} // namespace ui
