// The reader list and the entry dialog as widgets: they follow their models and send the
// technician's actions back to them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "ReaderDialog.h"
#include "ReaderListView.h"
#include "readers/TfrmReader.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

// Fixture that starts the main window, then shows a ReaderListView built over form->readers, so
// each test drives the model and reads the widgets.
class ReaderViews : public WindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, then startWindow() creates form, and only then can the view
        // be built over form->readers.
        WindowTest::SetUp();
        startWindow();
        view = std::make_unique<ReaderListView>(form->readers);
        view->show();
    }

    void TearDown() override
    {
        // The view is destroyed before the base TearDown, so it goes before the window whose
        // readers model it was built over.
        view.reset();
        WindowTest::TearDown();
    }
    // Read again on each call, because the list's radio buttons change as entries are added to the
    // table.
    QList<QRadioButton *> radios() const { return view->findChildren<QRadioButton *>(); }

    std::unique_ptr<ReaderListView> view;
};

TEST_F(ReaderViews, ListFollowsTheTableAndAClickSelectsTheReader)
{
    form->readers.AddReaderEntry(LINK_IP, 3, false, false, QString(), QStringLiteral("V4/5 IP"),
                                 QStringLiteral("127.0.84.3"));
    form->readers.AddReaderEntry(4, 1, true, false, QString(), QStringLiteral("V4/5"), QString());
    // The list updates after the table changes, so the test polls until both buttons exist.
    ASSERT_TRUE(testsupport::waitUntil([&] { return radios().size() == 2; }));
    EXPECT_EQ(radios()[0]->text(), QStringLiteral("IP - lecteur 3 (127.0.84.3)"));
    EXPECT_EQ(radios()[1]->text(), QStringLiteral("com 4 - lecteur 1 (fmi)"));

    // Bounds the wait of the information request the click starts, since no reader answers here.
    form->dm.TimerTimeOut.setInterval(100);
    QTest::mouseClick(radios()[1], Qt::LeftButton);
    // Clicking the second radio moves the model's rgReader selection to index 1, logs the fetch
    // line in the main memo and checks the model's cbFMI.
    EXPECT_EQ(form->readers.rgReader.itemIndex(), 1);
    EXPECT_TRUE(form->shell.MainMemo.lines().contains(
        QStringLiteral("Récupération des informations de com 4 - lecteur 1 (fmi)...")))
        << form->shell.MainMemo.text().toStdString();
    EXPECT_TRUE(form->readers.cbFMI.checked());
    auto *fmi = view->findChild<QCheckBox *>(QStringLiteral("cbFMI"));
    ASSERT_NE(fmi, nullptr);
    // The cbFMI check box mirrors the model's state.
    EXPECT_TRUE(fmi->isChecked());

    auto *listage = view->findChild<QPushButton *>(QStringLiteral("bDetect"));
    ASSERT_NE(listage, nullptr);
    EXPECT_EQ(listage->text(), QStringLiteral("Listage"));
    // The grabbed picture is saved in logDir as readers.png.
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(logDir.filePath(QStringLiteral("readers.png"))));
}

TEST_F(ReaderViews, VersionDisplayShowsTheAnalysis)
{
    // The label shows the text the analysis builds from the version string.
    form->readers.AnalyseVersion(QStringLiteral("Reader A5.81"), true);
    auto *label = view->findChild<QLabel *>(QStringLiteral("lblReaderVersion"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Reader A5.81 - gros/aa - build 581"));
}

TEST_F(ReaderViews, EntryDialogFollowsItsModel)
{
    TfrmReader entry([] { return QStringLiteral("192.168.10.7"); });
    ReaderDialog dialog(entry);
    dialog.show();
    auto *ip = dialog.findChild<QLineEdit *>(QStringLiteral("Edit3"));
    auto *port = dialog.findChild<QSpinBox *>(QStringLiteral("JvSpinEdit2"));
    ASSERT_NE(ip, nullptr);
    ASSERT_NE(port, nullptr);
    // Before any link is chosen, both the address edit and the port spin box are hidden.
    EXPECT_FALSE(ip->isVisible());
    EXPECT_FALSE(port->isVisible());
    auto buttons = dialog.findChildren<QRadioButton *>();
    // Exactly three radios are expected; index 0 is taken as "ip" and index 2 as "com", in child
    // order.
    ASSERT_EQ(buttons.size(), 3);
    QTest::mouseClick(buttons[0], Qt::LeftButton); // "ip"
    EXPECT_EQ(entry.linkGroup.itemIndex(), TfrmReader::kIp);
    EXPECT_TRUE(ip->isVisible());
    QTest::keyClicks(ip, QStringLiteral("192.168.11.5"));
    EXPECT_EQ(entry.addressEdit.text(), QStringLiteral("192.168.11.5"));
    // After the typed address, the model's edit colour is kPink.
    EXPECT_EQ(entry.addressEdit.color(), TfrmReader::kPink);
    // Choosing "com" hides the address edit and shows the port spin box; the window title stays
    // "lecteur".
    QTest::mouseClick(buttons[2], Qt::LeftButton); // "com"
    EXPECT_FALSE(ip->isVisible());
    EXPECT_TRUE(port->isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("lecteur"));
}

} // namespace
