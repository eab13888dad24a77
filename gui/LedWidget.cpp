/*
 * Draws an LED for a ui::Led model and keeps it in step with the model. activeChanged and
 * blinkIntervalChanged call follow, which starts or stops a blink timer. Each timer tick flips
 * darkPhase_ and repaints. The colour comes from the model, or is Lime when the model's colour is
 * invalid.
 */
#include "LedWidget.h"

#include <QPainter>
#include <QRadialGradient>

#include "Binders.h"
#include "ui/Led.h"

LedWidget::LedWidget(ui::Led &model, QWidget *parent) : QWidget(parent), model_(model)
{
    // Fixed at the size hint, 18 × 18.
    setFixedSize(sizeHint());
    bind::control(model, this);
    connect(&blink_, &QTimer::timeout, this, [this] {
        darkPhase_ = !darkPhase_;
        update();
    });
    connect(&model, &ui::Led::activeChanged, this, &LedWidget::follow);
    connect(&model, &ui::Led::blinkIntervalChanged, this, &LedWidget::follow);
    connect(&model, &ui::Control::colorChanged, this, [this] { update(); });
    follow();
}

void LedWidget::follow()
{
    // Each change starts from the lit half, so a blink begins lit.
    darkPhase_ = false;
    if (model_.active() && model_.blinkInterval() > 0)
        blink_.start(model_.blinkInterval());
    else
        blink_.stop();
    update();
}

bool LedWidget::isLit() const
{
    return model_.active() && !darkPhase_;
}

void LedWidget::paintEvent(QPaintEvent *)
{
    const ui::Color c = model_.color().isValid() ? model_.color() : ui::colors::Lime;
    QColor base(c.red(), c.green(), c.blue());
    // darker(300) divides the brightness by three for the dark state.
    if (!isLit())
        base = base.darker(300);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 1-pixel pen inside the widget. The shine's centre is moved up
    // and left by a fifth of the size: on 18 × 18, r is 15 wide, so it moves by 3 pixels.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient shine(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.6);
    shine.setColorAt(0, isLit() ? base.lighter(170) : base.lighter(130));
    shine.setColorAt(1, base);
    painter.setBrush(shine);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawEllipse(r);
}
