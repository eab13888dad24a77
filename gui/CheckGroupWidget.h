#pragma once
// A titled group of check boxes bound to a ui::CheckGroup: its items in `columns` columns,
// their check states, and the user's clicks sent back as click(index).
#include <QGroupBox>
#include <QList>

class QCheckBox;
class QGridLayout;
namespace ui {
class CheckGroup;
}

class CheckGroupWidget : public QGroupBox {
    Q_OBJECT
public:
    explicit CheckGroupWidget(ui::CheckGroup &model, QWidget *parent = nullptr);
    // The box of item `index`, or nullptr.
    QCheckBox *box(int index) const { return boxes_.value(index); }

private:
    void rebuild();
    void showState(int index);
    ui::CheckGroup &model_;
    QGridLayout *grid_;
    QList<QCheckBox *> boxes_;
};
