#pragma once
// A short notice: a small frameless window with a header and a message over a colour
// gradient, at the bottom right of the screen or centred on the active window; it closes
// and frees itself after its duration; replace() shows another alert in it.
#include <QWidget>

class QTimer;

#include "ui/Dialogs.h"

class DesktopAlertWindow : public QWidget {
    Q_OBJECT
public:
    DesktopAlertWindow(const ui::DesktopAlert &alert, QWidget *owner);
    void showAlert();
    // Shows another alert in this window, its duration from now.
    void replace(const ui::DesktopAlert &alert);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ui::DesktopAlert alert_;
    QTimer *closing_ = nullptr;
};
