#pragma once
// A titled group of radio buttons bound to a ui::RadioGroup: its items in `columns`
// columns, the selected item, and the user's choice sent back as click(index).
#include <QGroupBox>

class QButtonGroup;
class QGridLayout;
namespace ui {
class RadioGroup;
}

class RadioGroupWidget : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroupWidget(ui::RadioGroup &model, QWidget *parent = nullptr);

private:
    void rebuild();
    void showSelection();
    ui::RadioGroup &model_;
    QButtonGroup *buttons_;
    QGridLayout *grid_;
};
