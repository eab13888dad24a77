#pragma once
// Widgets created bound to their model and named after it.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Control;
class Edit;
class Label;
class SpinEdit;
} // namespace ui

namespace bound {

QCheckBox *CheckBox(ui::CheckBox &model, QWidget *parent);
QPushButton *Button(ui::Button &model, QWidget *parent);
QLineEdit *Edit(ui::Edit &model, QWidget *parent);
QSpinBox *SpinEdit(ui::SpinEdit &model, QWidget *parent);
QLabel *Label(ui::Label &model, QWidget *parent);
QComboBox *Combo(ui::ComboBox &model, QWidget *parent);
QGroupBox *Group(ui::Control &model, QWidget *parent);

} // namespace bound
