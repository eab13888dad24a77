// The non-modal dialogs of the desktop program: desktop alert, splash, progress.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "support/Printers.h"
#include "QtDialogs.h"
#include "SplashWindow.h"
#include "support/Wait.h"

namespace {
// Only visible top-level widgets count. A hidden one left by an earlier test is skipped, and
// nullptr comes back when none matches, so the ASSERT that follows catches a window that never
// opened.
QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

TEST(QtDialogs, ADesktopAlertShowsItselfAndGoesAway)
{
    QMainWindow owner;
    owner.show();
    QtDialogs dialogs;
    dialogs.setParentWindow(&owner);
    dialogs.alert({"Détection", "2 lecteur(s) trouvé(s) .", ui::Color::fromRgb(0x008000), 50,
                   ui::AlertPosition::BottomRight});
    // The QPointer clears itself when the alert is deleted, so the wait that follows can see the
    // alert destroy itself; a raw pointer would dangle.
    QPointer<QWidget> alert = topLevel("DesktopAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->height(), 65);
    EXPECT_EQ(alert->accessibleName(), "Détection");
    EXPECT_TRUE(testsupport::waitUntil([&] { return alert.isNull(); }));
}

TEST(QtDialogs, TheSplashShowsItsLatestText)
{
    QMainWindow owner;
    owner.show();
    QtDialogs dialogs;
    dialogs.setParentWindow(&owner);
    dialogs.showSplash("Recherche de lecteurs...");
    // The second call must update the splash that is already shown and not open another one, since
    // topLevel returns the first visible match.
    dialogs.showSplash("Recherche de lecteurs 2/3...");
    auto *splash = qobject_cast<SplashWindow *>(topLevel("Splash"));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->text(), "Recherche de lecteurs 2/3...");
    dialogs.hideSplash();
    EXPECT_FALSE(splash->isVisible());
}

TEST(QtDialogs, TheProgressDialogRunsUntilItsMaximum)
{
    QMainWindow owner;
    owner.show();
    QtDialogs dialogs;
    dialogs.setParentWindow(&owner);
    dialogs.showProgress({"Attente de carte...", "Passez une carte", 3, 10, true});
    EXPECT_TRUE(dialogs.progressRunning());
    // The dialog must stop running by itself, with no call from the test, once it reaches its
    // maximum.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !dialogs.progressRunning(); }));
    // Closing a progress that has already stopped must leave it stopped.
    dialogs.closeProgress();
    EXPECT_FALSE(dialogs.progressRunning());
}
