#include "TabClientCard.h"

#include <QFormLayout>
#include <QSpinBox>

#include "BoundWidgets.h"
#include "cards/CardsPanel.h"

QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(cards.tsClientCard.name());
    auto *fields = new QFormLayout(page);
    fields->addRow(QStringLiteral("Num lecteur"), bound::SpinEdit(cards.eCCNumLectr, page));
    return page;
}
