/*
 * Implements the base control's setters, each emitting its change signal only when the value
 * differs, and an enabled state that combines the user-set flag with the job hold.
 */
#include "ui/Control.h"

namespace ui {

Control::Control(QObject *parent, const QString &name, const QString &caption)
    : QObject(parent), caption_(caption)
{
    setObjectName(name);
}

void Control::setCaption(const QString &caption)
{
    assign(this, caption_, caption, &Control::captionChanged);
}

void Control::setHint(const QString &hint)
{
    assign(this, hint_, hint, &Control::hintChanged);
}

void Control::setShowHint(bool show)
{
    assign(this, showHint_, show, &Control::showHintChanged);
}

void Control::setEnabled(bool enabled)
{
    // enabledChanged reports the combined enabled(), so it fires only when that result changes;
    // while the control is held, setEnabled(false) then setEnabled(true) emits nothing.
    const bool before = this->enabled();
    enabled_ = enabled;
    if (this->enabled() != before)
        emit enabledChanged(this->enabled());
}

void Control::setHeld(bool held)
{
    // The same rule applies to the hold: holding an already disabled control emits nothing, and
    // releasing it restores what setEnabled() last set.
    const bool before = enabled();
    held_ = held;
    if (enabled() != before)
        emit enabledChanged(enabled());
}

void Control::setVisible(bool visible)
{
    assign(this, visible_, visible, &Control::visibleChanged);
}

void Control::setTag(int tag)
{
    assign(this, tag_, tag, &Control::tagChanged);
}

void Control::setColor(const Color &color)
{
    assign(this, color_, color, &Control::colorChanged);
}

void Control::setFontColor(const Color &color)
{
    assign(this, fontColor_, color, &Control::fontColorChanged);
}

void Control::click()
{
    // A disabled or held control drops the click without emitting.
    if (enabled())
        emit clicked();
}

} // namespace ui
