#pragma once
// Two-way bindings between the control models (src/ui/) and Qt widgets. Each binder
// copies the model into the widget, follows every model change, and turns the user's
// actions into model calls (click(), setText(), setValue() ...). The widget is the context
// of every connection: a destroyed widget stops following its model.
#include <QColor>
#include <QString>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Control;
class DateTimeEdit;
class Edit;
class Grid;
class Label;
class ListBox;
class Memo;
class PageControl;
class PopupMenu;
class ProgressBar;
class SpinEdit;
} // namespace ui

namespace bind {

// Enabled, visible, hint (tooltip when shown) and colours.
void control(ui::Control &model, QWidget *widget);
void checkBox(ui::CheckBox &model, QCheckBox *widget);
void button(ui::Button &model, QAbstractButton *widget);
// A label that acts as a button when the model has a click handler: clicking it calls click().
void label(ui::Label &model, QLabel *widget);
void edit(ui::Edit &model, QLineEdit *widget);
void spinEdit(ui::SpinEdit &model, QSpinBox *widget);
void progressBar(ui::ProgressBar &model, QProgressBar *widget);
// Items, selection and text; choosing an item is the model's select().
void comboBox(ui::ComboBox &model, QComboBox *widget);
// A group whose title is the model's caption (enabled, visible, colours as control()).
void groupBox(ui::Control &model, QGroupBox *widget);
// Items and selection; choosing an item is the model's select().
void listBox(ui::ListBox &model, QListWidget *widget);
// Appends line by line; `maxBlocks` (0: none) caps the view in case the model is not
// trimmed for a while. The context menu, when given, is built from the popup menu model.
void memo(ui::Memo &model, QPlainTextEdit *widget, ui::PopupMenu *menu = nullptr, int maxBlocks = 0);
// Tab i of the widget is page i of the model; a page control whose tabs are all hidden is
// hidden as a whole.
void pages(ui::PageControl &model, QTabWidget *widget);
// A date picker that shows blank for no date; clearing it to its lowest value gives no date.
void dateTimeEdit(ui::DateTimeEdit &model, QDateTimeEdit *widget);
// A grid of text cells: fixed rows and columns are read-only headers; editing a cell sets
// the model's cell. `background` (optional) colours the data cells (invalid: none).
void grid(ui::Grid &model, QTableWidget *widget,
          const std::function<QColor(int row, int column)> &background = {});

} // namespace bind
