#pragma once
// An indicator light: on or off, its colour (Control::color) and an optional blink period.
#include "ui/Control.h"

namespace ui {

class Led : public Control {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int blinkInterval READ blinkInterval WRITE setBlinkInterval NOTIFY blinkIntervalChanged)
public:
    Led(QObject *parent, const QString &name, const Color &color = colors::Lime);

    bool active() const { return active_; }
    void setActive(bool active);
    // Milliseconds between blinks while active; 0: steady light.
    int blinkInterval() const { return blinkInterval_; }
    void setBlinkInterval(int ms);

signals:
    void activeChanged(bool active);
    void blinkIntervalChanged(int ms);

private:
    bool active_ = false;
    int blinkInterval_ = 0;
};

} // namespace ui
