// The network setup's widgets: the IP wizard's dialog through its pages, and the
// "ancien - v4" tab following its models.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "TabAncienV4.h"
#include "WizardDialog.h"
#include "netsetup/TfrmWizard.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using netsetup::TfrmWizard;

// Returns the first push button anywhere under parent whose text equals the given text exactly,
// mnemonic ampersand included, or nullptr when none matches; callers assert on that nullptr.
QPushButton *ButtonNamed(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(WizardDialog, PagesFollowTheButtons)
{
    TfrmWizard wizard;
    wizard.caption = QStringLiteral("Assistant [127.0.0.2 - :02:52:53:00:00:01]");
    bool accepted = false;
    // Queued with a zero delay before run() is called, this lambda only runs once the dialog's
    // modal event loop is spinning, so activeModalWidget() is then the wizard's dialog.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<WizardDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog takes its window title from the model's caption, set above.
        EXPECT_EQ(dialog->windowTitle(), wizard.caption);
        auto *pages = dialog->findChild<QStackedWidget *>();
        ASSERT_NE(pages, nullptr);
        QPushButton *next = ButtonNamed(dialog, QStringLiteral("&Next >"));
        QPushButton *finish = ButtonNamed(dialog, QStringLiteral("&Finish"));
        ASSERT_NE(next, nullptr);
        ASSERT_NE(finish, nullptr);
        // On the first page Finish starts disabled; it only becomes enabled on the End page.
        EXPECT_FALSE(finish->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        // One Next from the first page shows the Mode page of the stacked widget.
        EXPECT_EQ(pages->currentIndex(), TfrmWizard::Mode);
        // "Dynamique (dhcp)" goes to the last page.
        for (QRadioButton *r : dialog->findChildren<QRadioButton *>())
            if (r->text() == QStringLiteral("Dynamique (dhcp)"))
                QTest::mouseClick(r, Qt::LeftButton);
        // With the dhcp radio chosen, the next Next goes straight to the End page.
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(pages->currentIndex(), TfrmWizard::End);
        EXPECT_TRUE(finish->isEnabled());
        QTest::mouseClick(finish, Qt::LeftButton);
    });
    // run() blocks until the dialog closes and returns whether it was accepted, here through the
    // Finish click made by the lambda.
    accepted = WizardDialog::run(wizard, nullptr);
    EXPECT_TRUE(accepted);
    // The dhcp choice leaves the model's fixed() false.
    EXPECT_FALSE(wizard.fixed());
}

TEST(WizardDialog, CloseCancels)
{
    TfrmWizard wizard;
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    // Closing the window, rather than pressing a button, counts as not accepted, yet the model
    // still reports finished().
    EXPECT_FALSE(WizardDialog::run(wizard, nullptr));
    EXPECT_TRUE(wizard.finished());
}

class NetSetupViews : public WindowTest {};

TEST_F(NetSetupViews, AncienV4TabFollowsItsModels)
{
    // startWindow() creates form, so it must come before form->netsetup is handed to the tab.
    startWindow();
    TabAncienV4 tab(form->netsetup);
    tab.show();
    auto *group = tab.findChild<QGroupBox *>(QStringLiteral("gbLectIP"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("V4 : Lecteur IP - configuration"));
    auto *address = tab.findChild<QLineEdit *>(QStringLiteral("eAddrIPNew"));
    ASSERT_NE(address, nullptr);
    address->clear();
    // Typing an address checks the model's cbNetWrk, and lIP4 shows 3, the last part of 10.1.2.3.
    QTest::keyClicks(address, QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(form->netsetup.cbNetWrk.checked());
    EXPECT_EQ(tab.findChild<QLabel *>(QStringLiteral("lIP4"))->text(), QStringLiteral("3"));
    auto *classes = tab.findChild<QComboBox *>(QStringLiteral("cClass"));
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->currentText(), QStringLiteral("Class C"));
    // setCurrentIndex() does not emit activated(), which Qt only emits on a user's choice, so the
    // signal is emitted by hand; index 0 sets hostBits to 24.
    classes->setCurrentIndex(0);
    emit classes->activated(0);
    EXPECT_EQ(form->netsetup.state.xport.hostBits, 24);
    auto *baud = tab.findChild<QComboBox *>(QStringLiteral("cbBaudRate"));
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(baud->currentText(), QStringLiteral("57600"));
    // Setting the model's caption re-titles the group box, showing the view follows the model and
    // not the reverse.
    form->netsetup.gbLectIP.setCaption(QStringLiteral("Lecteur IP [connecté...]"));
    EXPECT_EQ(group->title(), QStringLiteral("Lecteur IP [connecté...]"));
    EXPECT_TRUE(tab.findChild<QLineEdit *>(QStringLiteral("eTelNet"))->isHidden());
}

} // namespace
