// Binders of the drop-down lists and of the groups whose title the engine changes.
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>

#include "Binders.h"
#include "ui/ComboBox.h"

namespace bind {

// The list is refilled whole on itemsChanged, under a blocker so clear() and addItems() do not
// move the model's index. The edit text is restored only for editable models.
void comboBox(ui::ComboBox &model, QComboBox *widget)
{
    control(model, widget);
    widget->setEditable(model.editable());
    const auto fill = [&model, widget] {
        const QSignalBlocker block(widget);
        widget->clear();
        widget->addItems(model.items());
        widget->setCurrentIndex(model.itemIndex());
        if (model.editable())
            widget->setEditText(model.text());
    };
    fill();
    QObject::connect(&model, &ui::ListBox::itemsChanged, widget, fill);
    QObject::connect(&model, &ui::ListBox::itemIndexChanged, widget, [widget](int index) {
        const QSignalBlocker block(widget);
        widget->setCurrentIndex(index);
    });
    QObject::connect(&model, &ui::ComboBox::textChanged, widget, [&model, widget](const QString &text) {
        const QSignalBlocker block(widget);
        if (model.editable())
            widget->setEditText(text);
    });
    // activated is emitted only for a user's choice, so index changes made by the model never come
    // back here as select() calls.
    QObject::connect(widget, &QComboBox::activated, &model, [&model](int index) { model.select(index); });
}

// Only the title follows the model; a group box has no input to send back.
void groupBox(ui::Control &model, QGroupBox *widget)
{
    control(model, widget);
    widget->setTitle(model.caption());
    QObject::connect(&model, &ui::Control::captionChanged, widget, &QGroupBox::setTitle);
}

} // namespace bind
