/*
 * Factories that create a widget under the given parent, name it after its model, bind it through
 * the matching bind:: function and return it. The parent owns the widget, and each binding lives
 * as long as that widget.
 */
#include "BoundWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "Binders.h"
#include "ui/Controls.h"

namespace bound {

QCheckBox *CheckBox(ui::CheckBox &model, QWidget *parent)
{
    auto *w = new QCheckBox(parent);
    w->setObjectName(model.name());
    bind::checkBox(model, w);
    return w;
}

QPushButton *Button(ui::Button &model, QWidget *parent)
{
    auto *w = new QPushButton(parent);
    w->setObjectName(model.name());
    bind::button(model, w);
    return w;
}

QLineEdit *Edit(ui::Edit &model, QWidget *parent)
{
    auto *w = new QLineEdit(parent);
    w->setObjectName(model.name());
    bind::edit(model, w);
    return w;
}

QSpinBox *SpinEdit(ui::SpinEdit &model, QWidget *parent)
{
    auto *w = new QSpinBox(parent);
    w->setObjectName(model.name());
    bind::spinEdit(model, w);
    return w;
}

QLabel *Label(ui::Label &model, QWidget *parent)
{
    auto *w = new QLabel(parent);
    w->setObjectName(model.name());
    bind::label(model, w);
    return w;
}

QComboBox *Combo(ui::ComboBox &model, QWidget *parent)
{
    auto *w = new QComboBox(parent);
    w->setObjectName(model.name());
    bind::comboBox(model, w);
    return w;
}

// Group takes any Control because only the caption and the common state are bound.
QGroupBox *Group(ui::Control &model, QWidget *parent)
{
    auto *w = new QGroupBox(parent);
    w->setObjectName(model.name());
    bind::groupBox(model, w);
    return w;
}

} // namespace bound
