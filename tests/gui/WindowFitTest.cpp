// The main window on small and scaled screens: a laptop's 1366×768, and a 1920×1080 screen
// at 150 % (1280×720 device-independent pixels). The screen is the offscreen platform's,
// sized by its configuration file, and the scale factor is read once at start: each screen
// runs in a process of its own (this program again, with the OnScreen tests only).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

#include "MainWindow.h"
#include "fleet/Target.h"
#include "parc/ParcPanel.h"
#include "platform/IniFile.h"
#include "platform/UserFiles.h"
#include "shell/Tool.h"
#include "ui/ScriptedDialogs.h"

namespace {

// ---------------------------------------------------------------------------------------
// The checks, run inside the process that has the screen.

QString describe(const QWidget *w)
{
    // Builds a fault's label as class name, then object name. An unnamed label or button shows its
    // text in guillemets instead, so "QPushButton « OK »" still points at one widget.
    QString name = w->objectName();
    const auto *label = qobject_cast<const QLabel *>(w);
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    if (name.isEmpty() && (label || button))
        name = QStringLiteral("« %1 »").arg(label ? label->text() : button->text());
    QString path = QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), name);
    // Walks up to the nearest named ancestor within the same window. Qt's internal "qt_" names are
    // skipped and the search stops at the window, so a widget gets at most one " in name" part.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            path += QStringLiteral(" in ") + p->objectName();
            break;
        }
    return path;
}

QString text(const QRect &r)
{
    // Formats a rectangle as "x,y w×h", for example "0,0 1366×768".
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Qt's own compound widgets lay out their inner parts themselves: they are checked as one.
bool compound(const QWidget *w)
{
    // QScrollArea is itself a QAbstractScrollArea, so it is excluded here before the list below
    // would mark it compound; its content then gets checked like any other widget.
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QSizeGrip *>(w) ||
           qobject_cast<const QSplitterHandle *>(w);
}

// The widgets whose parent lays them out, as seen by the user: the visible children, and
// for a scroll area its content only.
QList<QWidget *> visibleChildren(QWidget *w)
{
    QList<QWidget *> out;
    // For a scroll area only its content widget counts, so the viewport and scroll bars are never
    // checked. Hidden content gives an empty list.
    if (auto *area = qobject_cast<QScrollArea *>(w)) {
        if (area->widget() && area->widget()->isVisible())
            out << area->widget();
        return out;
    }
    // The inner parts of a compound widget are not descended into.
    if (compound(w))
        return out;
    for (QObject *child : w->children()) {
        auto *c = qobject_cast<QWidget *>(child);
        // Child windows such as popups are placed on the screen and not inside this widget, so
        // they are left out.
        if (c && !c->isWindow() && c->isVisible())
            out << c;
    }
    return out;
}

// Every fault of the widgets under `w`: outside its parent's visible area (a scroll area's
// content may be larger than its view: it scrolls), smaller than its minimum size hint, or
// overlapping a visible sibling.
void collectFaults(QWidget *w, QStringList &faults)
{
    const QList<QWidget *> children = visibleChildren(w);
    // Inside a scroll area the content may be larger than the view, so the containment check is
    // skipped for it.
    const bool scrolled = qobject_cast<QScrollArea *>(w) != nullptr;
    for (int i = 0; i < children.size(); ++i) {
        QWidget *c = children[i];
        // rect() has its origin at 0,0 and a child's geometry() is in its parent's coordinates, so
        // both are compared in the same system.
        if (!scrolled && !w->rect().contains(c->geometry()))
            faults << QStringLiteral("%1: %2 outside its parent %3 (%4)")
                          .arg(describe(c), text(c->geometry()), describe(w), text(w->rect()));
        const QSize least = c->minimumSizeHint();
        // A hint of zero or less on an axis means no minimum there, and each axis is checked on
        // its own.
        if ((least.width() > 0 && c->width() < least.width()) || (least.height() > 0 && c->height() < least.height()))
            faults << QStringLiteral("%1: %2×%3, smaller than its minimum %4×%5")
                          .arg(describe(c))
                          .arg(c->width())
                          .arg(c->height())
                          .arg(least.width())
                          .arg(least.height());
        // Each pair is compared once because j starts after i, so every overlap is reported once.
        // Rectangles that only touch do not intersect: 0,0 100×20 ends at x 99, and one at x 100
        // starts beyond it.
        for (int j = i + 1; j < children.size(); ++j)
            if (c->geometry().intersects(children[j]->geometry()))
                faults << QStringLiteral("%1 (%2) overlaps %3 (%4)")
                              .arg(describe(c), text(c->geometry()), describe(children[j]),
                                   text(children[j]->geometry()));
        // The walk is depth first, so faults arrive in tree order.
        collectFaults(c, faults);
    }
}

void settle()
{
    // Sending the queued LayoutRequest events flushes pending layouts. One layout pass can post
    // new requests to parents or children, so several rounds are run before geometries are read.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The window inside the screen's available area, then every widget of it.
QStringList faultsOf(QMainWindow &window, const QString &where)
{
    settle();
    QStringList faults;
    // availableGeometry leaves out areas the screen reserves, and frameGeometry includes the
    // window frame, so the whole window must fit the usable part.
    const QRect area = window.screen()->availableGeometry();
    if (!area.contains(window.frameGeometry()))
        faults << QStringLiteral("the window %1 is not inside the screen %2").arg(text(window.frameGeometry()), text(area));
    collectFaults(&window, faults);
    // The place is appended as " [place]", and the deduplication in EveryWidgetFits later cuts at
    // the last " [" to compare faults across tabs.
    for (QString &fault : faults)
        fault = fault + QStringLiteral(" [") + where + u']';
    return faults;
}

// Shows each tab of `pages` in turn, and each tab of the page controls inside them.
void walkTabs(QMainWindow &window, QTabWidget *pages, const QString &where, QStringList &faults)
{
    // Pages that are not shown are not laid out, so each tab is made current before it is checked.
    // The original tab is restored at the end so the walk leaves the window as it found it.
    const int was = pages->currentIndex();
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i) || !pages->isTabEnabled(i))
            continue;
        pages->setCurrentIndex(i);
        const QString here = QStringLiteral("%1, %2 « %3 »").arg(where, pages->objectName(), pages->tabText(i));
        faults << faultsOf(window, here);
        // Nested tab widgets of the shown page are walked in turn, and the place text grows at
        // each level.
        for (QTabWidget *inner : pages->widget(i)->findChildren<QTabWidget *>())
            if (inner->isVisible())
                walkTabs(window, inner, here, faults);
    }
    pages->setCurrentIndex(was);
}

class OnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        // The log folder is set through the environment before the Tool is built.
        qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
        start();
    }

    void start()
    {
        // The window was built from the form that lives inside the tool, so the window is dropped
        // first. Each start() then gives a fresh tool with no window.
        window.reset();
        tool.reset();
        tool = std::make_unique<Tool>(dialogs, ToolOptions{{}, false, false});
        form = &tool->form;
        // Every semaphore name reads as absent and the local address is fixed to loopback,
        // replacing whatever the shell would otherwise ask of the system.
        form->shell.services.semaphoreExists = [](const QString &) { return false; };
        form->shell.services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    }

    void TearDown() override
    {
        window.reset();
        form = nullptr;
        tool.reset();
        qunsetenv("READERDESK_LOG_DIR");
    }

    // The window shown and initialised; with a settings file, it remembers its layout there.
    void open(const QString &settings = QString())
    {
        // The timer is fired by hand, which runs the deferred initialisation at once instead of
        // waiting for it.
        window = std::make_unique<MainWindow>(*form, settings);
        window->show();
        form->shell.formTimer.fire();
        settle();
    }

    QTemporaryDir logDir;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<Tool> tool;
    // Points into tool and owns nothing; it is valid only while tool lives.
    TfPrincipale *form = nullptr;
    std::unique_ptr<MainWindow> window;
};

// A site's worth of readers: the reader list in two columns, the Parc table and its list of
// checked readers.
void fillWithAFleet(TfPrincipale &form)
{
    QStringList entries;
    QList<fleet::Target> targets;
    QList<QJsonObject> records;
    for (int i = 1; i <= 24; ++i) {
        fleet::Target t;
        t.address = QStringLiteral("127.0.207.%1").arg(i + 1);
        t.number = i;
        targets << t;
        records << QJsonObject{{"link", "ip"},         {"address", t.address}, {"number", t.number},
                               {"kind", "gros"},       {"version", "Reader V5.74 Mifare"},
                               {"cardTypes", QJsonArray{"PICOTAG"}}, {"leds", "VBR"}};
        entries << QStringLiteral("%1 : IP %2 - Reader V5.74 Mifare").arg(i).arg(t.address);
    }
    form.readers.rgReader.setColumns(2);
    form.readers.rgReader.setItems(entries);
    auto *parc = form.findChild<parc::ParcPanel *>();
    ASSERT_NE(parc, nullptr);
    parc->SetReaders(targets, records);
}

// The screen the parent asked for ("1366x768"), in device pixels.
QSize requestedScreen()
{
    // The text "1366x768" gives 1366×768. Anything that does not split into exactly two parts
    // gives an invalid size, which never matches the screen, so the first assertion in
    // EveryWidgetFits fails.
    const QStringList parts = qEnvironmentVariable("READERDESK_FIT_SCREEN").split(u'x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

class EveryWidgetFits : public OnScreen {
public:
    void TestBody() override
    {
        const QScreen *screen = QApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // geometry() is in device-independent pixels. Multiplying by the ratio gives device
        // pixels: at scale 1.5, 1280×720 gives 1920×1080.
        ASSERT_EQ((QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize(), requestedScreen())
            << "the offscreen platform did not take the screen's size";

        open();
        fillWithAFleet(*form);
        auto *lower = window->findChild<QTabWidget *>(QStringLiteral("JvPageControl2"));
        auto *main = window->findChild<QTabWidget *>(QStringLiteral("JvPageControl1"));
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(main, nullptr);
        QStringList faults;
        walkTabs(*window, lower, QStringLiteral("basic mode"), faults);
        // The basic-mode window size is kept only for the report line.
        const QSize basic = window->frameGeometry().size();

        // Advanced mode shows JvPageControl1.
        form->shell.lblAdvancedClick();
        settle();
        ASSERT_TRUE(main->isVisible());
        // Changing the main page changes what the lower tabs get, so the lower tab widget is
        // walked again under each main tab, together with the main tab's own nested tab widgets.
        for (int i = 0; i < main->count(); ++i) {
            if (!main->isTabVisible(i))
                continue;
            main->setCurrentIndex(i);
            walkTabs(*window, lower, QStringLiteral("advanced mode, JvPageControl1 « %1 »").arg(main->tabText(i)), faults);
            for (QTabWidget *inner : main->widget(i)->findChildren<QTabWidget *>())
                if (inner->isVisible())
                    walkTabs(*window, inner, QStringLiteral("advanced mode, JvPageControl1 « %1 »").arg(main->tabText(i)),
                             faults);
        }
        const QSize advanced = window->frameGeometry().size();

        // A fault seen on several tabs is told once, with the first place it showed.
        QStringList told;
        QSet<QString> seen;
        for (const QString &fault : faults) {
            // The " [place]" suffix is cut off, so a fault seen on every tab is kept once, tagged
            // with its first place.
            const QString what = fault.left(fault.lastIndexOf(QLatin1String(" [")));
            if (!seen.contains(what))
                told << fault;
            seen.insert(what);
        }
        faults = told;
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
        // The parent process picks out this "window on" line and repeats it.
        std::cout << "window on " << screen->geometry().width() << "x" << screen->geometry().height()
                  << " (scale " << screen->devicePixelRatio() << "): basic " << basic.width() << "x" << basic.height()
                  << ", advanced " << advanced.width() << "x" << advanced.height() << std::endl;
    }
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RemembersItsLayout : public OnScreen {
public:
    void TestBody() override
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settings = dir.filePath(QStringLiteral("readerdesk.ini"));
        // The file is written first with a comment and a network section; once the window closes,
        // that text must still open the file. The assertion treats an empty string as success.
        ASSERT_EQ(SaveFileAtomically(settings, "; poste de l'atelier\n[network]\nallow=127.0.0.0/8\n"), QString());

        open(settings);
        form->shell.lblAdvancedClick();
        const QRect area = window->screen()->availableGeometry();
        // At an offset of 40,30 the window takes three quarters of the width and four fifths of
        // the height. On a free 1366×768 area that is 1024×614.
        const QRect place(area.x() + 40, area.y() + 30, area.width() * 3 / 4, area.height() * 4 / 5);
        window->setGeometry(place);
        settle();
        auto *pages = window->findChild<QSplitter *>(QStringLiteral("splPages"));
        auto *readers = window->findChild<QSplitter *>(QStringLiteral("splReaders"));
        ASSERT_NE(pages, nullptr);
        ASSERT_NE(readers, nullptr);
        // The splitter adjusts requested sizes for its handles and minimums, so the sizes actually
        // applied are read back and compared, not the ones requested.
        pages->setSizes({pages->height() / 2, pages->height() / 4, pages->height() / 4});
        readers->setSizes({350, readers->width() - 350});
        form->shell.mainPages.setActivePageIndex(form->shell.mainPages.pageCount() - 2);
        form->shell.lowerPages.setActivePageIndex(2);
        settle();
        const QList<int> pageSizes = pages->sizes();
        const QList<int> readerSizes = readers->sizes();
        const QString mainPage = form->shell.mainPages.activePage()->name();
        const QString lowerPage = form->shell.lowerPages.activePage()->name();
        // Closing is what writes the layout to the settings file.
        EXPECT_TRUE(window->close());

        const QByteArray written = readFile(settings);
        EXPECT_TRUE(written.startsWith("; poste de l'atelier\n[network]\nallow=127.0.0.0/8\n")) << written.toStdString();
        EXPECT_TRUE(written.contains("[window]")) << written.toStdString();

        // A fresh tool and window, so the second open can know the layout only from the file.
        start();
        open(settings);
        EXPECT_EQ(window->geometry(), place);
        EXPECT_EQ(form->shell.mainPages.activePage()->name(), mainPage);
        EXPECT_EQ(form->shell.lowerPages.activePage()->name(), lowerPage);
        // Advanced mode is turned on again so splPages is shown. The splitters are looked up anew
        // because the first window was destroyed.
        form->shell.lblAdvancedClick();
        settle();
        pages = window->findChild<QSplitter *>(QStringLiteral("splPages"));
        readers = window->findChild<QSplitter *>(QStringLiteral("splReaders"));
        EXPECT_EQ(pages->sizes(), pageSizes);
        EXPECT_EQ(readers->sizes(), readerSizes);
        auto *main = window->findChild<QTabWidget *>(QStringLiteral("JvPageControl1"));
        // The shell's page index and the tab widget's index must agree after the restore.
        EXPECT_EQ(main->currentIndex(), form->shell.mainPages.pageCount() - 2);
    }
};

// A remembered place that no longer fits (another screen, a smaller one): the window opens
// whole on this screen, at the remembered size where that fits.
class OpensOnScreenWhateverItRemembers : public OnScreen {
public:
    void TestBody() override
    {
        const QRect area = QApplication::primaryScreen()->availableGeometry();
        const struct {
            const char *what;
            QRect remembered;
            bool sizeFits;
        } cases[] = {
            {"on a screen now gone, right and below", {area.right() + 400, area.bottom() + 300, 900, 560}, true},
            {"on a screen now gone, left", {area.left() - 2500, area.top() + 100, 900, 560}, true},
            {"partly off the screen", {area.right() - 300, area.bottom() - 200, 900, 560}, true},
            {"larger than the screen", {area.left(), area.top(), area.width() * 2, area.height() * 2}, false},
        };
        for (const auto &c : cases) {
            // Each case gets its own file, tool and window.
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString settings = dir.filePath(QStringLiteral("readerdesk.ini"));
            const QString remembered = QStringLiteral("[window]\ngeometry=%1,%2,%3,%4\n")
                                           .arg(c.remembered.x())
                                           .arg(c.remembered.y())
                                           .arg(c.remembered.width())
                                           .arg(c.remembered.height());
            ASSERT_EQ(SaveFileAtomically(settings, remembered.toUtf8()), QString());
            start();
            open(settings);
            EXPECT_TRUE(area.contains(window->frameGeometry()))
                << c.what << ": " << text(window->frameGeometry()).toStdString() << " outside " << text(area).toStdString();
            // The remembered size is required only when it fits; a window larger than the screen
            // only has to fit inside it.
            if (c.sizeFits) {
                EXPECT_EQ(window->size(), c.remembered.size()) << c.what;
            }
            // Advanced mode may enlarge the window, and it must still fit.
            form->shell.lblAdvancedClick();
            settle();
            EXPECT_TRUE(area.contains(window->frameGeometry()))
                << c.what << ", advanced mode: " << text(window->frameGeometry()).toStdString();
        }
    }
};

// Maximised when it closed: maximised again, and its normal place kept for later.
class RemembersItWasMaximised : public OnScreen {
public:
    void TestBody() override
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settings = dir.filePath(QStringLiteral("readerdesk.ini"));
        const QRect area = QApplication::primaryScreen()->availableGeometry();
        const QRect normal(area.x() + 40, area.y() + 30, 900, 560);
        const QString remembered = QStringLiteral("[window]\ngeometry=%1,%2,900,560\nmaximized=1\n").arg(normal.x()).arg(normal.y());
        ASSERT_EQ(SaveFileAtomically(settings, remembered.toUtf8()), QString());
        open(settings);
        EXPECT_TRUE(window->isMaximized());
        EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry()).toStdString();
        EXPECT_TRUE(window->close());
        const IniFile written = IniFile::load(settings);
        EXPECT_EQ(written.value("window", "maximized", QString()), "1");
        // The maximised state is kept, and the normal geometry is written back unchanged, not the
        // maximised one.
        EXPECT_EQ(written.value("window", "geometry", QString()), QStringLiteral("%1,%2,900,560").arg(normal.x()).arg(normal.y()));
    }
};

// The OnScreen tests exist only in the process started with a screen.
const bool registered = [] {
    // Registration happens during static initialisation. Without the variable, the OnScreen tests
    // do not exist and a normal run has only the WindowFit tests. The factory lambdas must return
    // the fixture type, OnScreen *.
    if (!qEnvironmentVariableIsSet("READERDESK_FIT_SCREEN"))
        return false;
    ::testing::RegisterTest("OnScreen", "EveryWidgetFitsInBothModesOnEveryTab", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> OnScreen * { return new EveryWidgetFits; });
    ::testing::RegisterTest("OnScreen", "RemembersItsPlaceSizeSplittersAndPages", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> OnScreen * { return new RemembersItsLayout; });
    ::testing::RegisterTest("OnScreen", "OpensWholeOnTheScreenWhateverItRemembers", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> OnScreen * { return new OpensOnScreenWhateverItRemembers; });
    ::testing::RegisterTest("OnScreen", "RemembersItWasMaximised", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> OnScreen * { return new RemembersItWasMaximised; });
    return true;
}();

// ---------------------------------------------------------------------------------------
// The parent: this program again, on the offscreen platform with the given screen.

struct Screen {
    // Width and height are in device pixels.
    int width;
    int height;
    const char *scale; // QT_SCALE_FACTOR, or nullptr
};

void runOnScreen(const Screen &screen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A single screen at the origin, at 96 dpi and ratio 1.0, so scaling can come only from
        // QT_SCALE_FACTOR.
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})")
                       .arg(screen.width)
                       .arg(screen.height)
                       .toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("READERDESK_FIT_SCREEN"), QStringLiteral("%1x%2").arg(screen.width).arg(screen.height));
    // These scaling variables are removed so none inherited from the caller changes the screen.
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    if (screen.scale)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
    else
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));

    QProcess child;
    child.setProcessEnvironment(env);
    // Output and errors come as one stream, so both the checks and the failure message see
    // everything.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this program again, limited to the OnScreen tests, within a 100-second bound.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OnScreen.*")});
    ASSERT_TRUE(child.waitForFinished(100000)) << "the window test on the screen did not end";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Each test's OK line is required, because a filter that matched no test would also end with
    // exit code 0.
    for (const char *test : {"EveryWidgetFitsInBothModesOnEveryTab", "RemembersItsPlaceSizeSplittersAndPages",
                             "OpensWholeOnTheScreenWhateverItRemembers", "RemembersItWasMaximised"})
        EXPECT_TRUE(output.contains(QStringLiteral("[       OK ] OnScreen.") + QLatin1String(test)))
            << test << " did not pass:\n"
            << output.toStdString();
    // Only the size report lines are repeated from the child's output.
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QLatin1String("window on ")))
            std::cout << line.toStdString() << std::endl;
}

} // namespace

TEST(WindowFit, FitsALaptopScreen)
{
    // 1366×768 with no scale factor.
    runOnScreen({1366, 768, nullptr});
}

TEST(WindowFit, FitsAFullHdScreenAtOneAndAHalfScale)
{
    // At 1.5 the layout sees 1280×720.
    runOnScreen({1920, 1080, "1.5"});
}
