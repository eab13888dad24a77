#pragma once
// Widgets created bound to their model and named after it.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace ui {
class Button;
class CheckBox;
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

} // namespace bound
