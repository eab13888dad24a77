/*
 * A group box whose check boxes mirror a ui::CheckGroup. Changes to the model's items or column
 * count rebuild every box, a changed check state refreshes one box, and a user click goes to the
 * model's click(i) before the box reads its state back from the model.
 */
#include "CheckGroupWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>

#include "Binders.h"
#include "ui/CheckGroup.h"

CheckGroupWidget::CheckGroupWidget(ui::CheckGroup &model, QWidget *parent)
    : QGroupBox(model.caption(), parent), model_(model), grid_(new QGridLayout(this))
{
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    bind::control(model, this);
    connect(&model, &ui::Control::captionChanged, this, &QGroupBox::setTitle);
    connect(&model, &ui::CheckGroup::itemsChanged, this, &CheckGroupWidget::rebuild);
    connect(&model, &ui::CheckGroup::columnsChanged, this, &CheckGroupWidget::rebuild);
    connect(&model, &ui::CheckGroup::itemCheckedChanged, this, &CheckGroupWidget::showState);
    rebuild();
}

void CheckGroupWidget::rebuild()
{
    qDeleteAll(boxes_);
    boxes_.clear();
    // A column count below 1 counts as 1. The rows are rounded up: 7 items in 3 columns give (7 +
    // 2) / 3 = 3 rows.
    const int columns = qMax(1, model_.columns());
    const int rows = (model_.count() + columns - 1) / columns;
    for (int i = 0; i < model_.count(); ++i) {
        // Tabs in the item texts only align them in the original form.
        auto *box = new QCheckBox(model_.item(i).trimmed(), this);
        box->setObjectName(QStringLiteral("%1_%2").arg(model_.name()).arg(i));
        box->setChecked(model_.isChecked(i));
        connect(box, &QCheckBox::clicked, this, [this, i] {
            model_.click(i);
            // After the click the box shows the state the model holds, not the state it toggled
            // itself to.
            showState(i);
        });
        boxes_.append(box);
        // Filled column by column, as the group lays out its items.
        grid_->addWidget(box, rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

void CheckGroupWidget::showState(int index)
{
    // value() returns nullptr for an index outside boxes_, so an index with no box is ignored.
    if (QCheckBox *box = boxes_.value(index)) {
        // Blocks the box's signals, so setting its state from the model emits nothing back from
        // it.
        const QSignalBlocker block(box);
        box->setChecked(model_.isChecked(index));
    }
}
