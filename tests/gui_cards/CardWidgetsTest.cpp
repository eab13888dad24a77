// The "Carte Client/Admin" tab, its encoding tabs and the grid window in-process: their
// widgets follow the models and send the user's actions to the handlers.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

#include "CardGridDialog.h"
#include "TabClientCard.h"
#include "support/FindWidget.h"
#include "support/WindowTest.h"
#include "ui/Menu.h"

namespace {

// Fixture that builds the client card tab over form->cards inside a separate host widget, after
// the base fixture has started the window; widget() searches the host by name.
class CardWidgets : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startWindow();
        host = std::make_unique<QWidget>();
        // tab is only a raw pointer; host is what the fixture owns.
        tab = createClientCardTab(form->cards, host.get());
        host->show();
    }

    void TearDown() override
    {
        // The host and its tab go before the base fixture tears down, since the tab was built over
        // form->cards.
        host.reset();
        WindowTest::TearDown();
    }

    template <typename W> W *widget(const QString &name) const
    {
        return testsupport::FindWidget<W>(host.get(), name);
    }

    std::unique_ptr<QWidget> host;
    QWidget *tab = nullptr;
};

} // namespace

TEST_F(CardWidgets, EveryControlOfTheGridWindowHasItsWidget)
{
    // Clicking bAffGrille opens the grid dialog under the host, visible and modeless.
    form->cards.bAffGrille.click();
    auto *dialog = host->findChild<CardGridDialog *>(QStringLiteral("TfrmCCGrid"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Carte complète"));
    int walked = 0;
    // Every control of the grid model except menu items must have a widget of the same name in the
    // dialog, and at least 20 must be checked so the walk is known to have found them.
    for (const ui::Control *model : form->cards.grid()->findChildren<ui::Control *>()) {
        if (qobject_cast<const ui::MenuItem *>(model))
            continue;
        ++walked;
        EXPECT_NE(dialog->findChild<QWidget *>(model->name()), nullptr) << model->name().toStdString();
    }
    EXPECT_GE(walked, 20);
    // Shown again, never made twice.
    dialog->hide();
    form->cards.bAffGrille.click();
    EXPECT_EQ(host->findChildren<CardGridDialog *>().size(), 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CardWidgets, GridCellsBothWaysWithTheConfigurationAreaHighlighted)
{
    form->cards.bAffGrille.click();
    cards::TfrmCCGrid &g = *form->cards.grid();
    auto *table = testsupport::FindWidget<QTableWidget>(host.get(), QStringLiteral("sgCardMem"));
    ASSERT_NE(table, nullptr);
    // 17 rows; cell (0, 1) holds a read-only header "$00".
    EXPECT_EQ(table->rowCount(), 17);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("$00"));
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    // A cell written through the model shows in the table, and a cell edited in the table reaches
    // the model.
    g.sgCardMem.setCell(2, 3, QStringLiteral("AB"));
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("AB"));
    table->item(5, 5)->setText(QStringLiteral("7F"));
    EXPECT_EQ(g.sgCardMem.cell(5, 5), QStringLiteral("7F"));
    // The test expects the highlight colour on cells (4, 1) and (5, 4) but not on (5, 5).
    EXPECT_EQ(table->item(4, 1)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(table->item(5, 4)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_NE(table->item(5, 5)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    // "init grid" from its button.
    QTest::mouseClick(testsupport::FindWidget<QPushButton>(host.get(), QStringLiteral("Button1")),
                      Qt::LeftButton);
    // Button1 resets the grid, so the cell written earlier reads "0".
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("0"));
}

TEST_F(CardWidgets, ClientCardTab)
{
    cards::CardsPanel &c = form->cards;
    auto *centre = widget<QLabel>(QStringLiteral("eCentre"));
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->text(), QStringLiteral("0000"));
    // The answer is queued before the double-click, so the input dialog the double-click opens
    // takes it; the value reaches the model and the label, which turns blue.
    dialogs.answer(QStringLiteral("2962"));
    QTest::mouseDClick(centre, Qt::LeftButton);
    EXPECT_EQ(c.eCentre.text(), QStringLiteral("2962"));
    EXPECT_EQ(centre->text(), QStringLiteral("2962"));
    EXPECT_EQ(centre->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The end date: blank for no date, and back.
    auto *date = widget<QDateTimeEdit>(QStringLiteral("eDateAcces"));
    // A null QDateTime shows as a blank field.
    c.eDateAcces.setDateTime(QDateTime());
    EXPECT_EQ(date->text().trimmed(), QString());
    date->setDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    EXPECT_EQ(c.eDateAcces.dateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    // The widget's minimum date stands for "no date", so the model then reports hasDate() false.
    date->setDateTime(date->minimumDateTime());
    EXPECT_FALSE(c.eDateAcces.hasDate());

    // Hovering the points label paints the points field.
    auto *points = widget<QLabel>(QStringLiteral("Label16"));
    // Enter on Label16 turns the points field yellow, and Leave returns it to the default colour.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(points, &enter);
    EXPECT_EQ(c.ePoints.color(), ui::colors::Yellow);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(points, &leave);
    EXPECT_EQ(c.ePoints.color(), ui::colors::Default);

    // The fields of the advanced mode hide with their captions.
    EXPECT_TRUE(widget<QWidget>(QStringLiteral("eIndice"))->isHidden());
    // eIndice stays hidden until advanced mode is switched on.
    form->shell.lblAdvancedClick();
    EXPECT_FALSE(widget<QWidget>(QStringLiteral("eIndice"))->isHidden());
}

TEST_F(CardWidgets, EncodingTabsHideTheirHeadersDuringARun)
{
    auto *tabs = widget<QTabWidget>(QStringLiteral("pcEncod"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Encod. MF"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Encod. mini"));
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    // Only the tab bar hides: the tab widget and the MF encoding button on its page stay visible.
    form->cards.pcEncod.setTabsVisible(false);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(widget<QPushButton>(QStringLiteral("btnEncodMF"))->isVisible());
    form->cards.pcEncod.setTabsVisible(true);
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    EXPECT_EQ(widget<QPushButton>(QStringLiteral("btn11"))->toolTip(),
              QStringLiteral("désactivation synchro"));
}
