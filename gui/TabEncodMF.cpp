/*
 * Builds the Mifare encoding page as a form. Its rows are spin boxes for the centre and the
 * quantity, one row with the encode and reset buttons, and a status label. Each control is made by
 * a bound helper from a CardsPanel model, and the page takes its name from cards.tsEncodMF.
 */
#include "TabEncodMF.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "BoundWidgets.h"
#include "cards/CardsPanel.h"

using namespace bound;

QWidget *createEncodMFTab(cards::CardsPanel &cards, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(cards.tsEncodMF.name());
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("Centre"), SpinEdit(cards.edtEncodCentre, page));
    form->addRow(QStringLiteral("Quantité"), SpinEdit(cards.edtEncodQte, page));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(cards.btnEncodMF, page));
    buttons->addWidget(Button(cards.bRAZMF, page));
    form->addRow(buttons);
    QLabel *status = Label(cards.lblEncodMF_Info, page);
    // The minimum width keeps room for the status text, so the form does not narrow when the text
    // is short or empty.
    status->setMinimumWidth(180);
    form->addRow(status);
    return page;
}
