#pragma once
// The reader list "Choix du lecteur" with its pop-up menu ("ajouter", "modifier"), the
// Listage and readout buttons, the Mini and FMI boxes of the selected entry, the version
// display and the reader actions menu. Shows the entry dialog "lecteur" for the menu.
#include <QWidget>

class TfPrincipale;

class ReaderListView : public QWidget {
    Q_OBJECT
public:
    explicit ReaderListView(TfPrincipale &form, QWidget *parent = nullptr);

private:
    void showReadersMenu(const QPoint &at);
    TfPrincipale &form_;
    QWidget *list_;
};
