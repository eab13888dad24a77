// The main window in-process: its widgets follow their models and send the user's actions
// back to them.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QTableWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "Keyboard.h"
#include "LedWidget.h"
#include "MainWindow.h"
#include "parc/ParcPanel.h"
#include "fleet/Profile.h"
#include "shell/Tool.h"
#include "support/Printers.h"
#include "support/Wait.h"
#include "ui/Menu.h"
#include "ui/ScriptedDialogs.h"

namespace {

// Fixture that builds a Tool on scripted dialogs and shows a MainWindow over its form, so each
// test can drive the models through form and check the widgets, or act on the widgets and check
// the models.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends SetUp at once, and googletest then skips the test body, so no test
        // runs without a usable log directory.
        ASSERT_TRUE(logDir.isValid());
        // Exported before any of the objects below exist and removed in TearDown only after they
        // are destroyed, so the variable is in place for their whole lifetime.
        qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
        // dialogs is held by reference by the Tool, so it must outlive tool; it is declared before
        // tool and therefore destroyed after it.
        tool = std::make_unique<Tool>(dialogs, ToolOptions{{}, false, false});
        // form points into tool, so it is valid only while tool lives; TearDown clears it before
        // resetting tool.
        form = &tool->form;
        // The semaphore check is replaced: a name exists only when it equals running, so a test
        // sets running to make a semaphore appear and clears it to make it go away.
        form->shell.services.semaphoreExists = [this](const QString &name) { return name == running; };
        // The local address is fixed to loopback, so nothing read from it depends on the host's
        // network.
        form->shell.services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
        // The window is built after both services are replaced, so anything it reads from them
        // sees the stubs.
        window = std::make_unique<MainWindow>(*form);
        // Shown so that isVisible checks in the tests can be true; a child widget is visible only
        // when every ancestor is.
        window->show();
    }

    void TearDown() override
    {
        // The window goes first because it works over *form, which tool owns; the reverse order
        // would leave it over a destroyed form.
        window.reset();
        form = nullptr;
        tool.reset();
        qunsetenv("READERDESK_LOG_DIR");
    }

    template <typename W> W *widget(const char *name) const
    {
        // findChild searches the whole widget tree under the window by objectName.
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        // On a miss this records a non-fatal failure carrying the name and returns nullptr;
        // callers that must go on guard with ASSERT_NE.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir logDir;
    ui::ScriptedDialogs dialogs;
    // The only semaphore name the stub in SetUp reports as existing.
    QString running;
    std::unique_ptr<Tool> tool;
    TfPrincipale *form = nullptr;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(Window, ShowsTheLinkBoxesAndTheLogsOfTheDeferredInitialisation)
{
    EXPECT_EQ(window->windowTitle(), "readerdesk");
    // boxes and captions are parallel lists read with the same index i, three entries each.
    const char *boxes[] = {"cbUSB", "cbCom", "cbIP"};
    for (const char *name : boxes)
        EXPECT_FALSE(widget<QCheckBox>(name)->isEnabled()) << name;

    // Firing formTimer runs the deferred initialisation; before it the three link boxes are
    // disabled, after it they carry their captions, are enabled and unchecked, and both log views
    // hold the start-up lines.
    form->shell.formTimer.fire();

    const QStringList captions = {"USBs", "COMs", "IP"};
    for (int i = 0; i < 3; ++i) {
        QCheckBox *box = widget<QCheckBox>(boxes[i]);
        EXPECT_EQ(box->text(), captions[i]);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(widget<QPlainTextEdit>("MainMemo")->toPlainText(),
              "Démarrage de l'application\nInitialisation des paramètres");
    EXPECT_EQ(widget<QPlainTextEdit>("MemoDebug")->toPlainText(), "-init done.");
}

TEST_F(Window, EveryControlModelHasItsWidget)
{
    // The pop-up menus that are context menus of a view: their view opens them.
    const QMap<QString, QString> contextMenus = {{"pmMemos", "MainMemo"}, {"pmReaders", "rgReader"}};
    int walked = 0;
    for (const ui::Control *model : form->findChildren<ui::Control *>()) {
        // Menu items show as the actions of their menu.
        if (qobject_cast<const ui::MenuItem *>(model))
            continue;
        // Only models that are checked are counted, so the final count shows the walk really
        // visited them.
        ++walked;
        const QString name = model->name();
        ASSERT_FALSE(name.isEmpty()) << model->metaObject()->className();
        if (contextMenus.contains(name)) {
            const QWidget *view = window->findChild<QWidget *>(contextMenus[name]);
            ASSERT_NE(view, nullptr) << name.toStdString();
            EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu) << name.toStdString();
            continue;
        }
        // The failure message adds the parent's objectName, which places a model whose own name
        // does not say where it belongs.
        EXPECT_NE(window->findChild<QWidget *>(name), nullptr)
            << name.toStdString() << " (" << model->parent()->objectName().toStdString() << ") has no widget";
    }
    // Guards against a walk that finds nothing and passes without checking anything.
    EXPECT_GT(walked, 120) << "the walk found the models";
}

TEST_F(Window, TakesTheScreenHeightLessSeventyFiveOnceInitialised)
{
    form->shell.formTimer.fire();
    const QScreen *screen = window->screen();
    ASSERT_NE(screen, nullptr);
    // Screen height less 75, but never below what the layout needs: on a 1080-pixel screen this is
    // 1005 unless minimumSizeHint asks for more.
    const int expected = std::max(window->minimumSizeHint().height(), screen->geometry().height() - 75);
    EXPECT_EQ(window->height(), expected);
}

TEST_F(Window, ModeAvanceShowsTheOptionsTab)
{
    form->shell.formTimer.fire();
    QLabel *label = widget<QLabel>("lblAdvanced");
    auto *pages = widget<QTabWidget>("JvPageControl1");
    EXPECT_EQ(label->text(), "Mode avancé");
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(pages->isVisible());

    // Clicking the label switches the shell into advanced mode: the label hides, the page control
    // shows with "Options - Log" as its first tab, cbLogDbg is checked and MemoDebug ends with the
    // marker line.
    QTest::mouseClick(label, Qt::LeftButton);

    EXPECT_TRUE(form->shell.mode.advanced);
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->tabText(0), "Options - Log");
    EXPECT_TRUE(widget<QCheckBox>("cbLogDbg")->isChecked());
    EXPECT_TRUE(widget<QPlainTextEdit>("MemoDebug")->toPlainText().endsWith("* h u *"));

    // An optional picture, taken only when the variable names a file to write.
    const QByteArray picture = qgetenv("READERDESK_ADVANCED_PICTURE");
    if (!picture.isEmpty()) {
        // Lets pending layout and paint events run so the grab shows the window as it now stands.
        QCoreApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(picture));
    }
}

TEST_F(Window, CheckBoxesAreBoundBothWays)
{
    form->shell.formTimer.fire();
    // Called on the model directly, with the same effect as the label click, so the advanced pages
    // are shown.
    form->shell.lblAdvancedClick();
    QCheckBox *save = widget<QCheckBox>("cbSave");
    EXPECT_EQ(save->text(), "Sauver log");
    EXPECT_EQ(save->toolTip(), "Enregistre le log dans le dossier du programme");
    int clicks = 0;
    QObject::connect(&form->shell.cbSave, &ui::Control::clicked, [&] { ++clicks; });

    // A user click sets the model and emits clicked once.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(form->shell.cbSave.checked());
    EXPECT_EQ(clicks, 1);

    // A change made through the model reaches the widget but does not emit clicked, so the count
    // stays at 1.
    form->shell.cbSave.setChecked(false);
    EXPECT_FALSE(save->isChecked());
    EXPECT_EQ(clicks, 1);
    form->shell.cbSave.setEnabled(false);
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(Window, LogViewsFollowAppendsTrimsAndClears)
{
    auto *view = widget<QPlainTextEdit>("MemoDebug");
    form->shell.MemoDebug.clear();
    EXPECT_TRUE(view->toPlainText().isEmpty());
    // The empty message still takes its own line, hence the leading newline before "x" in the
    // expected text.
    form->shell.LogDebug("");
    form->shell.LogDebug("x");
    EXPECT_EQ(view->toPlainText(), "\nx");
    for (int i = 0; i < 30; ++i)
        form->shell.LogDebug(QStringLiteral("ligne %1").arg(i));
    // After the 30 extra lines, keepLast(10) leaves ten blocks, and the view's text equals the
    // model's, so the trim reaches the widget too.
    form->shell.MemoDebug.keepLast(10);
    EXPECT_EQ(view->toPlainText(), form->shell.MemoDebug.text());
    EXPECT_EQ(view->document()->blockCount(), 10);
    // One menu action clears both log views.
    form->shell.Clearallmemos1Click();
    EXPECT_TRUE(view->toPlainText().isEmpty());
    EXPECT_TRUE(widget<QPlainTextEdit>("MainMemo")->toPlainText().isEmpty());
}

TEST_F(Window, TheLedShowsTheMakersServers)
{
    auto *led = widget<LedWidget>("JvLED6");
    EXPECT_FALSE(led->isVisible());
    // Setting running makes the next TimerSRV tick see the semaphore, which shows the LED lit with
    // its tooltip; clearing it and firing again hides the LED.
    running = "OVL_SEM_SRV_MESSAGE";
    form->shell.TimerSRV.fire();
    EXPECT_TRUE(led->isVisible());
    EXPECT_TRUE(led->isLit());
    EXPECT_EQ(led->toolTip(), "Logiciels Orvel en fonction");
    running.clear();
    form->shell.TimerSRV.fire();
    EXPECT_FALSE(led->isVisible());
}

TEST_F(Window, FunctionKeysGoToTheWindowFirst)
{
    form->shell.formTimer.fire();
    int listage = 0;
    QObject::connect(&form->readers.bDetect, &ui::Control::clicked, [&] { ++listage; });
    // F6 is sent to the focused editor, yet bDetect is clicked once: the window handles function
    // keys before the widget that has focus.
    QTest::keyClick(widget<QPlainTextEdit>("MainMemo"), Qt::Key_F6);
    EXPECT_EQ(listage, 1);
}

TEST_F(Window, ProgressBarsFollowTheirModels)
{
    auto *bar = widget<QProgressBar>("JvSpecialProgress2");
    form->shell.writeProgress.setMaximum(4);
    // One stepIt after setMaximum(4) shows as value 1 out of 4 on the bar.
    form->shell.writeProgress.stepIt();
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 1);
}

TEST_F(Window, ChronosChartAndReadWriteGridFollowTheirModels)
{
    ui::LineChart &model = form->tools.JvChart1;
    auto *view = widget<QChartView>("JvChart1");
    ASSERT_NE(view->chart(), nullptr);
    const auto series = view->chart()->series();
    ASSERT_EQ(series.size(), 2);
    // Series 0 carries the delay points and series 1 the average line.
    auto *delays = qobject_cast<QLineSeries *>(series[0]);
    auto *average = qobject_cast<QLineSeries *>(series[1]);
    model.addPoint(10);
    model.addPoint(31);
    // With points 10 and 31 and level 20, the delays series holds two points, the second at 31,
    // and the average line is drawn with two points, the first at 20.
    model.setLevel(20);
    EXPECT_EQ(delays->count(), 2);
    EXPECT_EQ(delays->at(1).y(), 31);
    ASSERT_EQ(average->count(), 2);
    EXPECT_EQ(average->at(0).y(), 20);
    // No record: an empty chart without the average line.
    model.clear();
    EXPECT_EQ(delays->count(), 0);
    EXPECT_EQ(average->count(), 0);

    auto *grid = widget<QTableWidget>("rwGrid");
    // Writing "G" through the model creates item (3, 0) in the widget, which the test expects on a
    // dark green background.
    form->tools.rwGrid.setCell(3, 0, QStringLiteral("G"));
    ASSERT_NE(grid->item(3, 0), nullptr);
    EXPECT_EQ(grid->item(3, 0)->background().color(), QColor(Qt::darkGreen));
}

namespace {

TEST_F(Window, ParcTabShowsTheReadersAndTheirConfigurationAgainstTheProfile)
{
    form->shell.formTimer.fire();
    form->shell.lblAdvancedClick();
    auto *parc = form->findChild<parc::ParcPanel *>();
    ASSERT_NE(parc, nullptr);
    auto *pages = widget<QTabWidget>("JvPageControl1");
    // In advanced mode the Parc page is the last tab of JvPageControl1.
    EXPECT_EQ(pages->tabText(pages->count() - 1), "Parc");

    QList<fleet::Target> targets;
    QList<QJsonObject> records;
    // Two readers numbered 1 and 2 whose records differ only in options.Douche: false for the
    // first, true for the second.
    for (int i = 0; i < 2; ++i) {
        fleet::Target t;
        t.address = QStringLiteral("127.0.207.%1").arg(i + 2);
        t.number = i + 1;
        targets << t;
        records << QJsonObject{{"link", "ip"},        {"address", t.address},
                               {"number", t.number},  {"kind", "gros"},
                               {"version", "Reader V5.74 Mifare"},
                               {"cardTypes", QJsonArray{"PICOTAG"}},
                               {"options", QJsonObject{{"Douche", i == 1}}},
                               {"leds", "VBR"}};
    }
    parc->SetReaders(targets, records);
    // The directory, and the profile inside it, last until the end of the test and are then
    // removed.
    QTemporaryDir dir;
    const QString profile = dir.filePath("profil.json");
    {
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The profile is built from the first record, so reader 1 matches it and reader 2 differs
        // only on options.Douche.
        f.write(QJsonDocument(fleet::ProfileOf(records[0], false)).toJson());
    }
    ASSERT_TRUE(parc->LoadProfileFile(profile));

    auto *table = widget<QTableWidget>("gParc");
    // The two readers fill rows 1 and 2 of the three rows.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(1, parc::ParcPanel::ColLink)->text(), "IP 127.0.207.2");
    EXPECT_EQ(table->item(1, parc::ParcPanel::ColConfig)->text(), "conforme");
    EXPECT_EQ(table->item(2, parc::ParcPanel::ColConfig)->text(), "différent : options.Douche");
    // The differing row must be coloured apart from the matching one.
    EXPECT_NE(table->item(1, parc::ParcPanel::ColConfig)->background().color(),
              table->item(2, parc::ParcPanel::ColConfig)->background().color());
    // The check box with suffix _1 labels the second reader, index 1, as its link and its number
    // 2.
    EXPECT_EQ(widget<QCheckBox>("cbxgParc_1")->text(), "IP 127.0.207.3 - lecteur 2");
    EXPECT_TRUE(widget<QPushButton>("bParcAppliquer")->isEnabled());
}

} // namespace

namespace {

TEST_F(Window, F5ReadsAndF9WritesTheConfigurationAsTheirTooltipsSay)
{
    form->shell.formTimer.fire();
    EXPECT_TRUE(widget<QPushButton>("bVersion")->toolTip().endsWith("(F5)"))
        << widget<QPushButton>("bVersion")->toolTip().toStdString();
    // The tooltips name the keys that the rest of the test presses.
    EXPECT_TRUE(widget<QPushButton>("bWriteCfg")->toolTip().endsWith("(F9)"));
    int reads = 0, writes = 0;
    QObject::connect(&form->readers.bVersion, &ui::Control::clicked, [&] { ++reads; });
    QObject::connect(&form->config.bWriteCfg, &ui::Control::clicked, [&] { ++writes; });
    // Nothing goes to a reader: a command is "in progress".
    form->links.send.busy = true;
    form->readers.bVersion.setEnabled(true);
    form->config.bWriteCfg.setEnabled(true);
    // Both keys go to MainMemo while it has focus and still reach the window's shortcuts.
    QTest::keyClick(widget<QPlainTextEdit>("MainMemo"), Qt::Key_F5);
    QTest::keyClick(widget<QPlainTextEdit>("MainMemo"), Qt::Key_F9);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
    // Not while the button is disabled.
    form->config.bWriteCfg.setEnabled(false);
    // A disabled button ignores its key, so the count stays at 1.
    QTest::keyClick(widget<QPlainTextEdit>("MainMemo"), Qt::Key_F9);
    EXPECT_EQ(writes, 1);
    form->links.send.busy = false;
}

TEST_F(Window, EnterInAConfigurationFieldRunsEcrireConfig)
{
    form->shell.formTimer.fire();
    form->shell.lblAdvancedClick();
    // The configuration page is made active so eGache1 is shown and can take focus.
    form->shell.mainPages.setActivePage(&form->config.tsConfig);
    int writes = 0;
    QObject::connect(&form->config.bWriteCfg, &ui::Control::clicked, [&] { ++writes; });
    form->links.send.busy = true;
    form->config.bWriteCfg.setEnabled(true);
    QWidget *field = window->findChild<QWidget *>("eGache1");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Return in a configuration field clicks bWriteCfg, but only while that button is enabled.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(writes, 1);
    form->config.bWriteCfg.setEnabled(false);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(writes, 1);
    form->links.send.busy = false;
}

// On every page, Tab goes through the controls in the order they are laid out.
TEST_F(Window, TabFollowsTheLayoutOnEveryPage)
{
    form->shell.formTimer.fire();
    form->shell.lblAdvancedClick();
    for (const char *name : {"JvPageControl1", "JvPageControl2"}) {
        auto *pages = widget<QTabWidget>(name);
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *page = pages->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            // LayoutOrder gives the expected order; a page with fewer than two controls has no
            // chain to check.
            const QList<QWidget *> order = keyboard::LayoutOrder(page);
            if (order.size() < 2)
                continue;
            QList<QWidget *> chain{order.first()};
            // The walk follows the focus chain from the first control, keeps only the controls in
            // order, and stops once all of them are collected or the chain comes back to the
            // start.
            for (QWidget *w = order.first()->nextInFocusChain(); w != order.first() && chain.size() < order.size();
                 w = w->nextInFocusChain())
                if (order.contains(w))
                    chain << w;
            // Compared as name:class strings, so a failure prints both lists readably and unnamed
            // widgets still differ by class.
            QStringList expected, got;
            for (QWidget *w : order)
                expected << w->objectName() + ":" + w->metaObject()->className();
            for (QWidget *w : chain)
                got << w->objectName() + ":" + w->metaObject()->className();
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(Window, TheParcTableGivesTabBack)
{
    form->shell.formTimer.fire();
    form->shell.lblAdvancedClick();
    auto *parc = form->findChild<parc::ParcPanel *>();
    ASSERT_NE(parc, nullptr);
    form->shell.mainPages.setActivePage(&parc->tsParc);
    auto *table = widget<QTableWidget>("gParc");
    table->setFocus();
    // Focus can arrive through the event loop, so the test polls for it for up to 2000 ms.
    ASSERT_TRUE(testsupport::waitUntil([&] { return table->hasFocus(); }, 2000));
    // A QTableWidget moves between cells on Tab by default; the test expects Tab to leave the
    // table instead.
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus());
}

} // namespace
