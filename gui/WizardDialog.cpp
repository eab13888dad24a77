/*
 * Shows a TfrmWizard as a modal dialog: a stack of six pages built from the wizard's titles and
 * bound fields, above a row of its four buttons. The wizard drives the dialog: pageChanged selects
 * the shown page, and done accepts or rejects it. Rejecting the dialog by any route, including the
 * close button or Escape, calls the wizard's Cancel. run() builds, sizes and places the dialog,
 * then executes it.
 */
#include "WizardDialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "BoundWidgets.h"
#include "RadioGroupWidget.h"
#include "netsetup/TfrmWizard.h"

using netsetup::TfrmWizard;

namespace {

// A page: its title, its subtitle, then its fields.
QWidget *page(int number, std::initializer_list<QWidget *> fields, QWidget *parent)
{
    // Each field is reparented to the page, so fields made with a null parent end up owned by it.
    // The title is bold and two points larger than its default font. Carriage returns are removed
    // from the subtitle, and an empty subtitle adds no label.
    auto *p = new QWidget(parent);
    auto *column = new QVBoxLayout(p);
    auto *title = new QLabel(TfrmWizard::title(number), p);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    column->addWidget(title);
    const QString subtitle = TfrmWizard::subtitle(number);
    if (!subtitle.isEmpty())
        column->addWidget(new QLabel(QString(subtitle).remove(u'\r'), p));
    for (QWidget *field : fields) {
        field->setParent(p);
        column->addWidget(field);
    }
    column->addStretch(1);
    return p;
}

} // namespace

WizardDialog::WizardDialog(TfrmWizard &w, QWidget *parent) : QDialog(parent)
{
    setObjectName(w.objectName());
    setWindowTitle(w.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto *pages = new QStackedWidget(this);
    // setCurrentIndex uses w.page() as a stack index, so the pages must be added in the wizard's
    // page order.
    pages->addWidget(page(TfrmWizard::Welcome, {}, pages));
    pages->addWidget(page(TfrmWizard::Mode, {new RadioGroupWidget(w.rgWMode)}, pages));
    // The address edit and the ping button share one row with no margins.
    auto *address = new QWidget;
    auto *addressRow = new QHBoxLayout(address);
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->addWidget(bound::Edit(w.eWIPfixe, address));
    addressRow->addWidget(bound::Button(w.btnWPing, address));
    pages->addWidget(page(TfrmWizard::Address, {address}, pages));
    pages->addWidget(page(TfrmWizard::Mask, {bound::Edit(w.eWMask, nullptr)}, pages));
    pages->addWidget(page(TfrmWizard::Gateway, {bound::Edit(w.eWGateway, nullptr)}, pages));
    pages->addWidget(page(TfrmWizard::End, {}, pages));
    pages->setCurrentIndex(w.page());
    connect(&w, &TfrmWizard::pageChanged, pages, &QStackedWidget::setCurrentIndex);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (ui::Button *b : {&w.backButton, &w.nextButton, &w.finishButton, &w.cancelButton})
        buttons->addWidget(bound::Button(*b, this));
    auto *column = new QVBoxLayout(this);
    column->addWidget(pages, 1);
    column->addLayout(buttons);
    // done closes the dialog with the wizard's verdict, and exec then returns.
    connect(&w, &TfrmWizard::done, this, [this](bool accepted) { accepted ? accept() : reject(); });
    // Every rejection, including one caused by the wizard's own done(false), calls Cancel.
    connect(this, &QDialog::rejected, &w, &TfrmWizard::Cancel);
}

bool WizardDialog::run(TfrmWizard &wizard, QWidget *parent)
{
    WizardDialog dialog(wizard, parent);
    // The dialog gets a fixed starting size and is centred on the parent when there is one;
    // without a parent, the window system places it.
    dialog.resize(460, 260);
    if (parent)
        dialog.move(parent->geometry().center() - dialog.rect().center());
    // Both must agree: the dialog was accepted and wizard.accepted() is true.
    return dialog.exec() == QDialog::Accepted && wizard.accepted();
}
