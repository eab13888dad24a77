/*
 * Builds the modal entry dialog for a TfrmReader form. It holds name, number, two check boxes, a
 * radio group, address, port and MAC fields, with OK and Cancel on the last row of an eight-row
 * grid. Each widget is bound to its model control through the bind helpers, so edits reach the
 * form through those bindings and not through a return value. run creates the dialog on the stack,
 * centres it on the parent and reports whether it was accepted.
 */
#include "ReaderDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "Binders.h"
#include "RadioGroupWidget.h"
#include "readers/TfrmReader.h"

namespace {

QSpinBox *Spin(ui::SpinEdit &model, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    // The range is set before binding, so a value the binding writes is not clamped to QSpinBox's
    // default 0 to 99 range.
    spin->setRange(model.minValue(), model.maxValue());
    bind::spinEdit(model, spin);
    return spin;
}

} // namespace

ReaderDialog::ReaderDialog(TfrmReader &form, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmReader"));
    setWindowTitle(form.caption());
    // Setting these flags replaces the default hints, leaving only a close button in the title
    // bar, with no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto *grid = new QGridLayout(this);
    auto *nameLabel = new QLabel(this);
    bind::label(form.nameLabel, nameLabel);
    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("Edit1"));
    bind::edit(form.nameEdit, name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);

    auto *numberLabel = new QLabel(this);
    bind::label(form.numberLabel, numberLabel);
    auto *number = Spin(form.numberEdit, this);
    number->setObjectName(QStringLiteral("JvSpinEdit1"));
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(number, 1, 1);

    auto *boxes = new QHBoxLayout;
    auto *mini = new QCheckBox(this);
    bind::checkBox(form.miniBox, mini);
    auto *fmi = new QCheckBox(this);
    bind::checkBox(form.fmiBox, fmi);
    boxes->addWidget(mini);
    boxes->addWidget(fmi);
    // The two boxes share one row that spans both grid columns, side by side under the captioned
    // fields.
    grid->addLayout(boxes, 2, 0, 1, 2);

    auto *link = new RadioGroupWidget(form.linkGroup, this);
    grid->addWidget(link, 3, 0, 1, 2);
    auto *ip = new QLineEdit(this);
    ip->setObjectName(QStringLiteral("Edit3"));
    bind::edit(form.addressEdit, ip);
    auto *port = Spin(form.comPortEdit, this);
    port->setObjectName(QStringLiteral("JvSpinEdit2"));
    // Address and port each fill a whole row below the radio group and carry no caption label of
    // their own.
    grid->addWidget(ip, 4, 0, 1, 2);
    grid->addWidget(port, 5, 0, 1, 2);

    auto *macLabel = new QLabel(this);
    bind::label(form.macLabel, macLabel);
    auto *mac = new QLineEdit(this);
    mac->setObjectName(QStringLiteral("Edit2"));
    bind::edit(form.macEdit, mac);
    grid->addWidget(macLabel, 6, 0);
    grid->addWidget(mac, 6, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(form.btnOK.caption(), this);
    // As the default button, OK is triggered by Enter pressed in a line edit, which accepts the
    // dialog.
    ok->setDefault(true);
    auto *cancel = new QPushButton(form.btnCancel.caption(), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 7, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ReaderDialog::run(TfrmReader &form, QWidget *parent)
{
    ReaderDialog dialog(form, parent);
    if (parent) {
        // adjustSize runs first so that rect() already holds the laid-out size when the dialog is
        // centred on the parent's geometry. Without a parent, the window system places it.
        dialog.adjustSize();
        dialog.move(parent->geometry().center() - dialog.rect().center());
    }
    // exec blocks in a local event loop until accept or reject. Closing the window with its close
    // button counts as rejected.
    return dialog.exec() == QDialog::Accepted;
}
