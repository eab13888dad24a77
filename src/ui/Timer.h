#pragma once
// A window timer: an interval in milliseconds and an enabled switch, as the form's timers
// behave. Enabling it, or changing the interval while enabled, starts a new countdown;
// an interval of 0 never fires. timer() is the tick event.
// fire() runs a tick at once (tests drive ticks this way instead of waiting).
#include <QObject>
#include <QTimer>

namespace ui {

class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
public:
    Timer(QObject *parent, const QString &name, int intervalMs = 1000, bool enabled = true);

    QString name() const { return objectName(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int ms);
    // Emits timer() now, whatever the state (the countdown is not changed).
    void fire() { emit timer(); }
    // Milliseconds left before the next tick, -1 when not running.
    int remaining() const { return timer_.remainingTime(); }

signals:
    void timer();
    void enabledChanged(bool enabled);
    void intervalChanged(int ms);

private:
    void restart();
    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

} // namespace ui
