#pragma once
// The reader list "Choix du lecteur" with its pop-up menu ("ajouter", "modifier"), the
// Listage and readout buttons, the Mini and FMI boxes of the selected entry, the version
// display and the reader actions menu. Shows the entry dialog "lecteur" for the menu.
#include <QWidget>

namespace readers {
class ReadersPanel;
}

class ReaderListView : public QWidget {
    Q_OBJECT
public:
    explicit ReaderListView(readers::ReadersPanel &readers, QWidget *parent = nullptr);

private:
    void showReadersMenu(const QPoint &at);
    readers::ReadersPanel &readers_;
    QWidget *list_;
};
