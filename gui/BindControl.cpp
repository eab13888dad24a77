/*
 * Binds the state every control shares and the simple controls. control() copies enabled,
 * visibility, tooltip and palette from the model and follows their change signals; each other
 * binder calls it first, then copies its own properties and wires the widget's user signals to
 * model calls. Model-to-widget updates run under a QSignalBlocker, or after a value comparison,
 * where the widget would otherwise echo the value back to the model. ClickFilter lets a label
 * report clicks.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include <climits>

#include "Binders.h"
#include "ui/Controls.h"

namespace bind {

namespace {

QColor toQColor(const ui::Color &c)
{
    return QColor(c.red(), c.green(), c.blue());
}

// Each call starts again from the application palette for this widget. An invalid model colour
// therefore returns the widget to its default look rather than keeping the last colour. Background
// filling is turned on only when a colour is set and the widget is not a QLineEdit.
void applyColors(const ui::Control &model, QWidget *widget)
{
    QPalette palette = QApplication::palette(widget);
    if (model.color().isValid()) {
        palette.setColor(QPalette::Base, toQColor(model.color()));
        palette.setColor(QPalette::Window, toQColor(model.color()));
        palette.setColor(QPalette::Button, toQColor(model.color()));
    }
    if (model.fontColor().isValid()) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, toQColor(model.fontColor()));
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(model.color().isValid() && !qobject_cast<QLineEdit *>(widget));
}

// The tooltip is the hint only while showHint is true; otherwise it is cleared.
void applyHint(const ui::Control &model, QWidget *widget)
{
    widget->setToolTip(model.showHint() ? model.hint() : QString());
}

// Turns a mouse click on a widget into a call.
class ClickFilter : public QObject {
public:
    // The filter is a child of the widget, so it is deleted with it.
    ClickFilter(QWidget *widget, std::function<void()> onClick)
        : QObject(widget), onClick_(std::move(onClick))
    {
        widget->installEventFilter(this);
    }

protected:
    // Only a left-button release inside the widget's rectangle counts, so a press dragged off the
    // widget and released outside does nothing. Returning true consumes the release.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            static_cast<QWidget *>(watched)->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint())) {
            onClick_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// Hint and showHint both recompute the tooltip, and colour and font colour both rebuild the whole
// palette, because each result depends on two model values.
void control(ui::Control &model, QWidget *widget)
{
    widget->setEnabled(model.enabled());
    widget->setHidden(!model.visible());
    applyHint(model, widget);
    applyColors(model, widget);
    QObject::connect(&model, &ui::Control::enabledChanged, widget, &QWidget::setEnabled);
    QObject::connect(&model, &ui::Control::visibleChanged, widget,
                     [widget](bool v) { widget->setHidden(!v); });
    QObject::connect(&model, &ui::Control::hintChanged, widget,
                     [&model, widget] { applyHint(model, widget); });
    QObject::connect(&model, &ui::Control::showHintChanged, widget,
                     [&model, widget] { applyHint(model, widget); });
    QObject::connect(&model, &ui::Control::colorChanged, widget,
                     [&model, widget] { applyColors(model, widget); });
    QObject::connect(&model, &ui::Control::fontColorChanged, widget,
                     [&model, widget] { applyColors(model, widget); });
}

void checkBox(ui::CheckBox &model, QCheckBox *widget)
{
    control(model, widget);
    widget->setText(model.caption());
    widget->setChecked(model.checked());
    QObject::connect(&model, &ui::Control::captionChanged, widget, &QCheckBox::setText);
    QObject::connect(&model, &ui::CheckBox::checkedChanged, widget, [widget](bool checked) {
        const QSignalBlocker block(widget);
        widget->setChecked(checked);
    });
    // click() is called only when the box and the model disagree. Afterwards the box is reset to
    // the model's state: for example, if the user ticks it and the model stays unchecked, the tick
    // is removed again.
    QObject::connect(widget, &QCheckBox::clicked, &model, [&model, widget](bool checked) {
        if (model.checked() != checked)
            model.click();
        // The handler may have refused the change.
        const QSignalBlocker block(widget);
        widget->setChecked(model.checked());
    });
}

void button(ui::Button &model, QAbstractButton *widget)
{
    control(model, widget);
    widget->setText(model.caption());
    QObject::connect(&model, &ui::Control::captionChanged, widget, &QAbstractButton::setText);
    // No blocker is needed here, because setText() does not emit clicked.
    QObject::connect(widget, &QAbstractButton::clicked, &model, [&model] { model.click(); });
}

void label(ui::Label &model, QLabel *widget)
{
    control(model, widget);
    widget->setText(model.caption());
    QObject::connect(&model, &ui::Control::captionChanged, widget, &QLabel::setText);
    // The filter is owned by the label through its parent.
    new ClickFilter(widget, [&model] { model.click(); });
}

void edit(ui::Edit &model, QLineEdit *widget)
{
    control(model, widget);
    widget->setText(model.text());
    widget->setReadOnly(model.readOnly());
    widget->setPlaceholderText(model.placeholder());
    widget->setEchoMode(model.secret() ? QLineEdit::Password : QLineEdit::Normal);
    // A maximum length of 0 or less leaves the widget at its default limit.
    if (model.maxLength() > 0)
        widget->setMaxLength(model.maxLength());
    // The comparison skips setText() when the model already holds what the user typed, which
    // avoids resetting the cursor. textEdited fires only for user edits, so text set here never
    // loops back.
    QObject::connect(&model, &ui::Edit::textChanged, widget, [widget](const QString &text) {
        if (widget->text() != text)
            widget->setText(text);
    });
    QObject::connect(&model, &ui::Edit::readOnlyChanged, widget, &QLineEdit::setReadOnly);
    QObject::connect(&model, &ui::Edit::placeholderChanged, widget, &QLineEdit::setPlaceholderText);
    QObject::connect(&model, &ui::Edit::secretChanged, widget, [widget](bool secret) {
        widget->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    });
    QObject::connect(&model, &ui::Edit::maxLengthChanged, widget,
                     [widget](int n) { widget->setMaxLength(n > 0 ? n : 32767); });
    QObject::connect(widget, &QLineEdit::textEdited, &model,
                     [&model](const QString &text) { model.setText(text); });
}

void spinEdit(ui::SpinEdit &model, QSpinBox *widget)
{
    control(model, widget);
    // setRange() can clamp the widget's current value, so the model's value is set again
    // afterwards. The blocker keeps that clamp from reaching the model. Without limits the box
    // takes the whole int range.
    const auto applyRange = [&model, widget] {
        const QSignalBlocker block(widget);
        if (model.hasLimits())
            widget->setRange(model.minValue(), model.maxValue());
        else
            widget->setRange(INT_MIN, INT_MAX);
        widget->setValue(model.value());
    };
    applyRange();
    widget->setSingleStep(model.increment());
    QObject::connect(&model, &ui::SpinEdit::rangeChanged, widget, applyRange);
    QObject::connect(&model, &ui::SpinEdit::incrementChanged, widget, &QSpinBox::setSingleStep);
    QObject::connect(&model, &ui::SpinEdit::valueChanged, widget, [widget](int value) {
        const QSignalBlocker block(widget);
        widget->setValue(value);
    });
    // Model-driven changes arrive under a blocker, so this handler carries the user's steps and
    // typing.
    QObject::connect(widget, &QSpinBox::valueChanged, &model, [&model](int value) { model.setValue(value); });
}

void progressBar(ui::ProgressBar &model, QProgressBar *widget)
{
    control(model, widget);
    // For example, a minimum of 0 and a maximum of 0 give the range 0..1, with position 0 shown as
    // an empty bar.
    const auto apply = [&model, widget] {
        // An empty range would show the busy animation: show an empty bar instead.
        if (model.maximum() > model.minimum())
            widget->setRange(model.minimum(), model.maximum());
        else
            widget->setRange(0, 1);
        widget->setValue(model.position());
    };
    apply();
    QObject::connect(&model, &ui::ProgressBar::rangeChanged, widget, apply);
    QObject::connect(&model, &ui::ProgressBar::positionChanged, widget, apply);
}

void listBox(ui::ListBox &model, QListWidget *widget)
{
    control(model, widget);
    // Refilling and selecting happen under blockers, so clear() moving the current row to -1 is
    // not sent to the model.
    const auto fill = [widget](const QStringList &items) {
        const QSignalBlocker block(widget);
        widget->clear();
        widget->addItems(items);
    };
    const auto select = [widget](int index) {
        const QSignalBlocker block(widget);
        widget->setCurrentRow(index);
    };
    fill(model.items());
    select(model.itemIndex());
    QObject::connect(&model, &ui::ListBox::itemsChanged, widget, fill);
    QObject::connect(&model, &ui::ListBox::itemIndexChanged, widget, select);
    // Rows equal to the model's index are ignored, so select() runs only for a real change.
    QObject::connect(widget, &QListWidget::currentRowChanged, &model, [&model](int row) {
        if (row != model.itemIndex())
            model.select(row);
    });
}

} // namespace bind
