#pragma once
// The main window: the widgets of TfPrincipale's controls, laid out in code and bound to
// their models. It holds no logic of its own: clicks, keys and closing go to the handlers.
#include <QMainWindow>

#include "WindowLayout.h"

class QSplitter;
class TfPrincipale;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `layoutFile`: the settings file where the window remembers its place, size, splitters
    // and pages across starts (none: it starts as new and remembers nothing).
    explicit MainWindow(TfPrincipale &form, const QString &layoutFile = QString(), QWidget *parent = nullptr);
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
    // The height of the screen less `bottomMargin`, centred, inside the screen's free area.
    void fitToScreen(int bottomMargin);
    // Moved and shrunk into the free area of its screen where it sticks out.
    void keepOnScreen();
    QMargins frame() const;
    // The splitters the window remembers: the named ones.
    QList<QSplitter *> splitters() const;
    void restoreLayout();
    void restorePages();
    void saveLayout();

    TfPrincipale &form_;
    QString layoutFile_;
    WindowLayout remembered_;
    // The sizes the splitters were last given (their panes hidden meanwhile keep theirs).
    QMap<QString, QList<int>> paneSizes_;
};
