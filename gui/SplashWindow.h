#pragma once
// The small window that says what a long operation is doing ("Recherche de lecteurs...").
#include <QWidget>

class QLabel;

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *owner);
    // Shows the window (centred on its owner) with this text, painted at once.
    void showText(const QString &text);
    QString text() const;

private:
    QLabel *text_;
};
