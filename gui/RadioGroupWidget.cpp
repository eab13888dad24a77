/*
 * Shows a ui::RadioGroup as a titled group box of radio buttons and keeps the two in step. The
 * constructor connects the model's caption, items, columns and selection signals. rebuild
 * recreates every button in a grid whenever the items or the column count change. showSelection
 * checks the button whose id equals the model's item index. A user click goes to the model as
 * click(index), and the check marks are then redrawn from the model, so the model alone decides
 * the selection.
 */
#include "RadioGroupWidget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "Binders.h"
#include "ui/RadioGroup.h"

RadioGroupWidget::RadioGroupWidget(ui::RadioGroup &model, QWidget *parent)
    : QGroupBox(model.caption(), parent), model_(model), buttons_(new QButtonGroup(this)),
      grid_(new QGridLayout(this))
{
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    bind::control(model, this);
    connect(&model, &ui::Control::captionChanged, this, &QGroupBox::setTitle);
    connect(&model, &ui::RadioGroup::itemsChanged, this, &RadioGroupWidget::rebuild);
    connect(&model, &ui::RadioGroup::columnsChanged, this, &RadioGroupWidget::rebuild);
    connect(&model, &ui::RadioGroup::itemIndexChanged, this, &RadioGroupWidget::showSelection);
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int index) {
        model_.click(index);
        showSelection();
    });
    rebuild();
}

void RadioGroupWidget::rebuild()
{
    for (QAbstractButton *button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    // A column count of zero or less is treated as one. The row count rounds up: 5 items in 2
    // columns give (5+1)/2 = 3 rows, so item 4 lands at row 1, column 1.
    const int columns = qMax(1, model_.columns());
    const int rows = (model_.count() + columns - 1) / columns;
    for (int i = 0; i < model_.count(); ++i) {
        auto *button = new QRadioButton(model_.item(i), this);
        buttons_->addButton(button, i);
        // Filled column by column, as the group lays out its items.
        grid_->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    showSelection();
}

void RadioGroupWidget::showSelection()
{
    // Exclusivity is switched off while the marks are set, so an index that matches no button,
    // such as -1, can leave every button unchecked. An exclusive group would refuse to uncheck its
    // last checked button.
    buttons_->setExclusive(false);
    for (QAbstractButton *button : buttons_->buttons())
        button->setChecked(buttons_->id(button) == model_.itemIndex());
    buttons_->setExclusive(true);
}
