/*
 * Builds the client card tab from cards::CardsPanel as four columns: the client fields with read
 * and write buttons, the admin buttons with the passage boxes, the configuration card, and the
 * encoding pages. Two small helper classes pass widget events back to the model: CentreDisplay
 * forwards a double click to the centre code's click, and HoverFilter reports the mouse entering
 * and leaving the points label. Form rows hide their captions together with their fields.
 * createClientCardTab also installs the model's ShowCardGrid callback, which opens the grid dialog
 * over the main window.
 */
#include "TabClientCard.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "CardGridDialog.h"
#include "CheckGroupWidget.h"
#include "RadioGroupWidget.h"
#include "TabEncodMF.h"
#include "TabEncodMini.h"
#include "cards/CardsPanel.h"

using namespace bound;

namespace {

// The centre code as a four-digit display: its digits take the model's text colour; a
// double click edits the code.
class CentreDisplay : public QLabel {
public:
    CentreDisplay(ui::Edit &model, QWidget *parent) : QLabel(parent), model_(model)
    {
        setObjectName(model.name());
        // The TypeWriter hint lets Qt fall back to a fixed-width font when no family of that name
        // exists, so the digits line up.
        QFont digits(QStringLiteral("Monospace"));
        digits.setStyleHint(QFont::TypeWriter);
        digits.setPointSize(16);
        digits.setBold(true);
        setFont(digits);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setToolTip(QStringLiteral("double-clic : code centre"));
        bind::control(model, this);
        // The label only displays the code: it starts from the model's text and then follows
        // textChanged.
        setText(model.text());
        connect(&model, &ui::Edit::textChanged, this, &QLabel::setText);
    }

protected:
    // The event is not passed on to QLabel; what a double click does is left to the model's click.
    void mouseDoubleClickEvent(QMouseEvent *) override { model_.click(); }

private:
    ui::Edit &model_;
};

// Hovering the points label paints the points field.
class HoverFilter : public QObject {
public:
    // The filter is parented to the widget it watches, so it is destroyed with that widget and
    // needs no other owner.
    HoverFilter(QWidget *widget, cards::CardsPanel &cards) : QObject(widget), cards_(cards)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            cards_.Label16MouseEnter();
        else if (event->type() == QEvent::Leave)
            cards_.Label16MouseLeave();
        // Returning false lets Enter and Leave still reach the label; the filter only observes
        // them.
        return false;
    }

private:
    cards::CardsPanel &cards_;
};

// A form row whose caption shows and hides with its field.
void Row(QFormLayout *form, const QString &caption, QWidget *field, ui::Control &model)
{
    auto *label = new QLabel(caption, form->parentWidget());
    // The caption starts at the model's current visibility and then follows visibleChanged.
    label->setHidden(!model.visible());
    QObject::connect(&model, &ui::Control::visibleChanged, label, [label](bool v) { label->setHidden(!v); });
    form->addRow(label, field);
}

QGroupBox *ClientGroup(cards::CardsPanel &c, QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("Client"), parent);
    group->setObjectName(QStringLiteral("gbClient"));
    auto *form = new QFormLayout(group);
    Row(form, QStringLiteral("Code centre"), new CentreDisplay(c.eCentre, group), c.eCentre);
    Row(form, QStringLiteral("Indice accès"), SpinEdit(c.eIndice, group), c.eIndice);
    Row(form, QStringLiteral("Nom de l'acces"), Edit(c.eAcces, group), c.eAcces);
    Row(form, QStringLiteral("Nom du client"), Edit(c.eNom, group), c.eNom);
    Row(form, QStringLiteral("Prénom du client"), Edit(c.ePrenom, group), c.ePrenom);
    auto *date = new QDateTimeEdit(group);
    date->setObjectName(c.eDateAcces.name());
    bind::dateTimeEdit(c.eDateAcces, date);
    Row(form, QStringLiteral("Date de fin"), date, c.eDateAcces);
    Row(form, QStringLiteral("Points"), SpinEdit(c.ePoints, group), c.ePoints);
    Row(form, QStringLiteral("Séances"), SpinEdit(c.eSeances, group), c.eSeances);
    QLabel *cardId = Label(c.cardIdLabel, group);
    // The card id can be selected with the mouse, so it can be copied.
    cardId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(cardId);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(c.bReadCard, group));
    buttons->addWidget(Button(c.bWriteCard, group));
    form->addRow(buttons);
    return group;
}

QWidget *AdminAndPassage(cards::CardsPanel &c, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *admin = new QGroupBox(QStringLiteral("Carte Admin"), column);
    admin->setObjectName(QStringLiteral("gbCarteAdmin"));
    auto *adminButtons = new QVBoxLayout(admin);
    // The three admin buttons are stacked in this order, and likewise the four passage boxes
    // below.
    for (ui::Button *b : {&c.bDoucheAdm, &c.adminCupboard, &c.adminLocker})
        adminButtons->addWidget(Button(*b, admin));
    layout->addWidget(admin);

    auto *passage = new QGroupBox(QStringLiteral("Passage"), column);
    passage->setObjectName(QStringLiteral("gbPassage"));
    auto *boxes = new QVBoxLayout(passage);
    for (ui::CheckBox *b : {&c.cbCardId, &c.cbChkInd, &c.cbCasier, &c.cbCorrPts})
        boxes->addWidget(CheckBox(*b, passage));
    layout->addWidget(passage);
    layout->addStretch(1);
    return column;
}

QGroupBox *ConfigCardGroup(cards::CardsPanel &c, QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("Carte de Configuration"), parent);
    group->setObjectName(QStringLiteral("gbCarteConfig"));
    auto *grid = new QGridLayout(group);
    auto *numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Num lecteur"), SpinEdit(c.eCCNumLectr, group));
    numbers->addRow(QStringLiteral("Version mapping"), SpinEdit(c.eCCVerMapp, group));
    numbers->addRow(QStringLiteral("Version carte"), SpinEdit(c.eCCVerCard, group));
    numbers->addRow(QStringLiteral("Lib. auto (mn)"), SpinEdit(c.eCCLibAuto, group));
    grid->addLayout(numbers, 0, 0);
    auto *appli = new RadioGroupWidget(c.rgCCAppli, group);
    appli->setObjectName(c.rgCCAppli.name());
    grid->addWidget(appli, 0, 1);
    auto *type = new RadioGroupWidget(c.rgCCType, group);
    type->setObjectName(c.rgCCType.name());
    grid->addWidget(type, 1, 0, 1, 2);
    auto *options = new CheckGroupWidget(c.cbxgCCConfig, group);
    options->setObjectName(c.cbxgCCConfig.name());
    grid->addWidget(options, 2, 0);
    QLabel *points = Label(c.pointsLabel, group);
    // No pointer is kept: the label owns the filter and frees it.
    new HoverFilter(points, c);
    grid->addWidget(points, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(c.bCarteConfig, group));
    buttons->addWidget(Button(c.bAffGrille, group));
    grid->addLayout(buttons, 3, 0, 1, 2);
    return group;
}

// The encoding tabs. During a run of "Encod. MF" their headers are hidden (the other tab
// cannot be chosen) while the page stays shown.
QTabWidget *EncodingPages(cards::CardsPanel &c, QWidget *parent)
{
    auto *tabs = new QTabWidget(parent);
    tabs->setObjectName(c.pcEncod.name());
    tabs->addTab(createEncodMFTab(c, tabs), c.tsEncodMF.caption());
    tabs->addTab(createEncodMiniTab(c, tabs), c.tsEncodMini.caption());
    // Every page is checked on each call. The bar shows while any page reports tabVisible and
    // hides only when none does.
    const auto headers = [&c, tabs] {
        bool any = false;
        for (ui::TabSheet *page : c.pcEncod.pages())
            any = any || page->tabVisible();
        tabs->tabBar()->setVisible(any);
    };
    for (ui::TabSheet *page : c.pcEncod.pages())
        QObject::connect(page, &ui::Control::visibleChanged, tabs, headers);
    headers();
    // A negative active index, meaning no page, falls back to the first tab.
    tabs->setCurrentIndex(qMax(0, c.pcEncod.activePageIndex()));
    QObject::connect(&c.pcEncod, &ui::PageControl::activePageChanged, tabs, &QTabWidget::setCurrentIndex);
    // The link runs both ways: the model's activePageChanged sets the tab, and a user's tab choice
    // sets the model. It does not loop, because QTabWidget emits currentChanged only when the
    // index actually changes.
    QObject::connect(tabs, &QTabWidget::currentChanged, &c.pcEncod, &ui::PageControl::setActivePageIndex);
    return tabs;
}

} // namespace

QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(cards.tsClientCard.name());
    auto *row = new QHBoxLayout(page);
    row->addWidget(ClientGroup(cards, page));
    row->addWidget(AdminAndPassage(cards, page));
    row->addWidget(ConfigCardGroup(cards, page));
    auto *right = new QVBoxLayout;
    right->addWidget(EncodingPages(cards, page));
    right->addStretch(1);
    row->addLayout(right);
    row->addStretch(1);

    // page->window() is read when the callback runs, so the grid dialog opens over the top-level
    // window that holds the tab.
    cards.ShowCardGrid = [page](cards::TfrmCCGrid &grid) { CardGridDialog::showFor(grid, page->window()); };
    return page;
}
