/*
 * A frameless, always-on-top window with a label and an endless busy bar, used to show text during
 * long work. showText sets the text, resizes the window to fit, centres it on the owner when the
 * owner is visible and otherwise on the primary screen's available area, then paints at once.
 */
#include "SplashWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

SplashWindow::SplashWindow(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), text_(new QLabel(this))
{
    setObjectName(QStringLiteral("Splash"));
    // The window appears without taking focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    QFont bigger = text_->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.1);
    text_->setFont(bigger);
    text_->setAlignment(Qt::AlignCenter);
    layout->addWidget(text_);
    auto *busy = new QProgressBar(this);
    // A 0 to 0 range makes the bar run as a busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(8);
    layout->addWidget(busy);
    setFixedWidth(360);
    setStyleSheet(QStringLiteral("SplashWindow { border: 1px solid palette(mid); }"));
}

QString SplashWindow::text() const
{
    return text_->text();
}

void SplashWindow::showText(const QString &text)
{
    text_->setText(text);
    adjustSize();
    const QRect area = parentWidget() && parentWidget()->isVisible()
                           ? parentWidget()->frameGeometry()
                           : QApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
    show();
    raise();
    // repaint paints synchronously, unlike update, so the text shows even if the caller then
    // blocks the event loop with long work.
    repaint();
}
