#pragma once
// The main window: the widgets of TfPrincipale's controls, laid out in code and bound to
// their models. It holds no logic of its own: clicks, keys and closing go to the handlers.
#include <QMainWindow>

class QTabWidget;
class TfPrincipale;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(TfPrincipale &form, QWidget *parent = nullptr);
    ~MainWindow() override;

    TfPrincipale &form() const { return form_; }
    // Another start of the program asked for the window: restore it and bring it forward.
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The window sees the keys before its controls (F6, F8).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createTopBar();
    void fitToScreen(int bottomMargin);

    TfPrincipale &form_;
};
