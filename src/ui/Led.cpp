/*
 * Indicator light model. The constructor applies the colour through setColor, and a negative blink
 * interval is stored as 0, a steady light.
 */
#include "ui/Led.h"

namespace ui {

Led::Led(QObject *parent, const QString &name, const Color &color) : Control(parent, name)
{
    setColor(color);
}

void Led::setActive(bool active)
{
    assign(this, active_, active, &Led::activeChanged);
}

void Led::setBlinkInterval(int ms)
{
    assign(this, blinkInterval_, qMax(0, ms), &Led::blinkIntervalChanged);
}

} // namespace ui
