/*
 * A frameless, always-on-top notice that shows without taking focus and paints an alert's header
 * and text over a horizontal gradient from the alert's colour. showAlert places the window and
 * starts a single-shot timer that closes it. WA_DeleteOnClose then deletes it, whether the timer
 * or a click closed it. replace swaps in another alert's content and restarts that timer when
 * showAlert has already created it.
 */
#include "DesktopAlertWindow.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kHeight = 65;
constexpr int kWidth = 320;
} // namespace

DesktopAlertWindow::DesktopAlertWindow(const ui::DesktopAlert &alert, QWidget *owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      alert_(alert)
{
    // Closing deletes the widget, so a pointer to it must not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("DesktopAlert"));
    setAccessibleName(alert.header);
    setFixedSize(kWidth, kHeight);
}

void DesktopAlertWindow::showAlert()
{
    QRect area;
    QWidget *active = QApplication::activeWindow() ? QApplication::activeWindow() : parentWidget();
    // The active application window is used, else the owner. When neither exists, the alert falls
    // back to the screen corner.
    if (alert_.position == ui::AlertPosition::CenterActiveWindow && active) {
        area = active->frameGeometry();
        move(area.center() - rect().center());
    } else {
        QScreen *screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
        area = screen->availableGeometry();
        // A 12-pixel margin from the bottom right of the available area: with right 1919 and
        // bottom 1039, the window goes to (1919 − 320 − 12, 1039 − 65 − 12) = (1587, 962).
        move(area.right() - width() - 12, area.bottom() - height() - 12);
    }
    closing_ = new QTimer(this);
    closing_->setSingleShot(true);
    connect(closing_, &QTimer::timeout, this, &QWidget::close);
    // Durations below 100 ms are raised to 100 ms.
    closing_->start(qMax(100, alert_.durationMs));
    show();
}

void DesktopAlertWindow::replace(const ui::DesktopAlert &alert)
{
    // The position is not copied, so a replacing alert stays where the first one was placed.
    alert_.header = alert.header;
    alert_.text = alert.text;
    alert_.color = alert.color;
    alert_.durationMs = alert.durationMs;
    setAccessibleName(alert.header);
    // Before showAlert there is no timer, so replace then only changes the content.
    if (closing_)
        closing_->start(qMax(100, alert_.durationMs));
    update();
}

void DesktopAlertWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    const ui::Color c = alert_.color;
    QLinearGradient gradient(0, 0, width(), 0);
    // With an invalid colour, both ends of the gradient are the window colour.
    gradient.setColorAt(0, c.isValid() ? QColor(c.red(), c.green(), c.blue()) : background);
    gradient.setColorAt(1, background);
    painter.fillRect(rect(), gradient);
    painter.setPen(palette().color(QPalette::Mid));
    // The rectangle is shrunk by one pixel so that the 1-pixel border falls inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    painter.setPen(palette().color(QPalette::WindowText));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // The header goes in bold in a 20-pixel band from y 8. The text goes from y 28 to 6 pixels
    // above the bottom and wraps at word boundaries.
    painter.drawText(QRect(12, 8, width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter, alert_.header);
    painter.setFont(font());
    painter.drawText(QRect(12, 28, width() - 24, height() - 34),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, alert_.text);
}

void DesktopAlertWindow::mouseReleaseEvent(QMouseEvent *)
{
    close();
}
