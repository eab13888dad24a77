#pragma once
// A button that drops down the entries of a ui::PopupMenu: captions, enabled and visible
// states as the model has them when the menu opens; choosing an entry clicks it.
#include <QToolButton>

namespace ui {
class PopupMenu;
}

class PopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    PopupMenuButton(ui::PopupMenu &model, const QString &text, QWidget *parent = nullptr);

private:
    void rebuild();
    ui::PopupMenu &model_;
};
