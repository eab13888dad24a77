/*
 * Builds the main window from TfPrincipale's panels: a top bar of link, setup and firmware
 * controls, then a vertical splitter holding the main page control, a horizontal splitter of
 * reader list and main log, and the lower page control, with two progress bars in the status bar.
 * Each widget is bound to its model, and keys and closing are handed to the form. Geometry, named
 * splitter sizes and active pages are loaded from the layout file in the constructor, fitted to
 * the screen once the form signals initialised, and saved again on close. paneSizes_ holds the
 * sizes each splitter was given, so panes hidden at save time keep them.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "Binders.h"
#include "FirmwareButtons.h"
#include "FlowLayout.h"
#include "Keyboard.h"
#include "BoundWidgets.h"
#include "LedWidget.h"
#include "LinkBox.h"
#include "LinkControls.h"
#include "LogViews.h"
#include "PageBluetooth.h"
#include "PagePassage.h"
#include "TabAfficheur.h"
#include "TabAncienV4.h"
#include "TabChronos.h"
#include "TabTests.h"
#include "TabClientCard.h"
#include "TabIpServer.h"
#include "RadioGroupWidget.h"
#include "ReaderListView.h"
#include "TabConfig.h"
#include "TabConfig2.h"
#include "TabOptionsLog.h"
#include "TabParc.h"
#include "TabUdpClient.h"
#include "parc/ParcPanel.h"
#include "shell/TfPrincipale.h"

namespace {

// A page taller or wider than the room left to it scrolls.
QWidget *scrolling(QWidget *page)
{
    // The area takes the page's name plus "Scroll" and has no frame; it stretches the page to its
    // own size, and scroll bars appear only once the page's minimum size no longer fits.
    auto *area = new QScrollArea;
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

} // namespace

MainWindow::MainWindow(TfPrincipale &form, const QString &layoutFile, QWidget *parent)
    : QMainWindow(parent), form_(form), layoutFile_(layoutFile)
{
    setObjectName(QStringLiteral("TfPrincipale"));
    setWindowTitle(QStringLiteral("readerdesk"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(createTopBar());

    // The main page control (advanced mode), then the readers and the main log, then the
    // lower page control with the debug log.
    auto *pages1 = new QTabWidget(central);
    pages1->setObjectName(QStringLiteral("JvPageControl1"));
    // One widget per page of the model, in the model's order.
    pages1->addTab(scrolling(new TabOptionsLog(form.shell, form.links, form.readers, form.netsetup, pages1)), QString());
    pages1->addTab(scrolling(new TabConfig(form.config, pages1)), QString());
    pages1->addTab(scrolling(new TabConfig2(form.config, form.readers, pages1)), QString());
    pages1->addTab(scrolling(createClientCardTab(form.cards, pages1)), QString());
    pages1->addTab(scrolling(new TabUdpClient(form.netsetup, form.readers, pages1)), QString());
    pages1->addTab(scrolling(new TabAncienV4(form.netsetup, pages1)), QString());
    pages1->addTab(scrolling(createIpServerTab(form.links, pages1)), QString());
    pages1->addTab(scrolling(new TabTests(form.tools, pages1)), QString());
    pages1->addTab(scrolling(new TabChronos(form.tools, pages1)), QString());
    pages1->addTab(scrolling(new TabAfficheur(form.tools, pages1)), QString());
    // The fleet work drives tools of its own beside this one; its controls are the window's.
    auto *parc = new parc::ParcPanel(form.dialogs, &form, &form.links);
    // Registered as the last page of mainPages before its widget is added as the last tab below,
    // so the model's pages and the tab widget's pages stay in the same order when bind::pages
    // pairs them.
    form.shell.mainPages.addPage(&parc->tsParc);
    parc->tsParc.setTabVisible(form.shell.mode.advanced); // shown with the other pages
    pages1->addTab(scrolling(createParcTab(*parc, pages1)), QString());
    bind::pages(form.shell.mainPages, pages1);

    auto *readers = new ReaderListView(form.readers, central);
    readers->setMinimumWidth(230);

    auto *middle = new QSplitter(Qt::Horizontal, central);
    middle->setObjectName(QStringLiteral("splReaders"));
    middle->setChildrenCollapsible(false);
    middle->addWidget(readers);
    middle->addWidget(createMainLog(form.shell, middle));
    // Only the log grows when the window widens; the reader list keeps its width, starting from a
    // 250 to 750 split.
    middle->setStretchFactor(0, 0);
    middle->setStretchFactor(1, 1);
    middle->setSizes({250, 750});

    auto *pages2 = new QTabWidget(central);
    pages2->setObjectName(QStringLiteral("JvPageControl2"));
    pages2->addTab(createDebugLog(form.shell, pages2), QString());
    pages2->addTab(scrolling(createBluetoothPage(form.config, pages2)), QString());
    pages2->addTab(scrolling(createPassagePage(form.tools, pages2)), QString());
    bind::pages(form.shell.lowerPages, pages2);

    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("splPages"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pages1);
    splitter->addWidget(middle);
    splitter->addWidget(pages2);
    // Extra height is shared 2:2:3 between the main pages, the middle row and the lower pages.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 3);
    // In advanced mode the main page control takes nearly half the height.
    paneSizes_.insert(splitter->objectName(), {450, 250, 250});
    splitter->setSizes(paneSizes_.value(splitter->objectName()));
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // The progress bars at the bottom of the window.
    for (ui::ProgressBar *model : {&form.shell.readProgress, &form.shell.writeProgress}) {
        // Each bar is named after its model, 220 pixels wide, without text, and kept at the right
        // end of the status bar as a permanent widget.
        auto *bar = new QProgressBar(statusBar());
        bar->setObjectName(model->name());
        bar->setFixedWidth(220);
        bar->setTextVisible(false);
        bind::progressBar(*model, bar);
        statusBar()->addPermanentWidget(bar);
    }
    statusBar()->setSizeGripEnabled(true);

    // At the end of its initialisation the window takes the screen's height, unless it
    // remembers a size of its own; it shows the pages it showed last time.
    connect(&form, &TfPrincipale::initialised, this, [this] {
        // Runs after restoreLayout. Without a remembered geometry, the height set there (at most
        // 760) gives way to the screen height less 75; a remembered, unmaximised window is pulled
        // back inside its screen; a maximised one is left as it is.
        if (remembered_.geometry.isNull())
            fitToScreen(75);
        else if (!isMaximized())
            keepOnScreen();
        restorePages();
    });
    // Splitter sizes and the first size apply here in the constructor; the active pages wait for
    // the initialised signal.
    restoreLayout();
    keyboard::SetUpPages(this);
    // Installed on the application, the filter sees the key presses of every object; eventFilter
    // keeps only those of widgets inside this window, and the destructor removes it.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

QWidget *MainWindow::createTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    // The groups of controls wrap onto more rows when the window is narrow.
    auto *groups = new QWidget(bar);
    groups->setObjectName(QStringLiteral("pTopBar"));
    auto *flow = new FlowLayout(groups, 12, 4);
    flow->addWidget(new LinkBox(form_.links, groups));
    flow->addWidget(new LinkControls(form_.links, groups));
    // The Telnet setup of an older reader's module, beside the reader address; the baud
    // rate shortcut, shown when readers found by the search did not answer (F8).
    auto *setup = new QWidget(groups);
    setup->setObjectName(QStringLiteral("pSetup"));
    auto *buttons = new QHBoxLayout(setup);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(bound::Button(form_.netsetup.bWTelnet, setup));
    buttons->addWidget(bound::Button(form_.netsetup.bProgXport, setup));
    buttons->addWidget(bound::Button(form_.cards.bCartePres, setup));
    flow->addWidget(setup);
    flow->addWidget(createFirmwareButtons(form_.firmware, form_.config, groups));
    auto *led = new LedWidget(form_.shell.otherProgramsLed, groups);
    led->setObjectName(QStringLiteral("JvLED6"));
    flow->addWidget(led);
    row->addWidget(groups, 1);

    // The label is drawn in the palette's link colour, underlined, with a hand cursor, and bound
    // to the shell's lblAdvanced model.
    auto *advanced = new QLabel(bar);
    advanced->setObjectName(QStringLiteral("lblAdvanced"));
    advanced->setCursor(Qt::PointingHandCursor);
    advanced->setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; }"));
    bind::label(form_.shell.lblAdvanced, advanced);
    row->addWidget(advanced, 0, Qt::AlignTop | Qt::AlignRight);
    return bar;
}

QMargins MainWindow::frame() const
{
    // Before the native window exists there is no window handle, and the frame counts as zero on
    // each side.
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void MainWindow::fitToScreen(int bottomMargin)
{
    // The window's own screen, else the primary one; with neither, the geometry is left unchanged.
    QScreen *s = screen() ? screen() : QApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QMargins margins = frame();
    // Outer size: the current width by the screen's full height less bottomMargin, never below the
    // minimum hint's height, plus the frame. For a 1080-pixel screen and a margin of 75 the client
    // height is 1005, and the outer height adds the top and bottom frame.
    QRect outside(QPoint(), QSize(width(), qMax(minimumSizeHint().height(), s->geometry().height() - bottomMargin)) +
                                QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
    outside.moveCenter(area.center());
    // The frame is taken off again to get the client rectangle, which FitOnScreen places in the
    // free area using the frame and the minimum size.
    setGeometry(FitOnScreen(outside.marginsRemoved(margins), margins, area, minimumSizeHint()));
}

void MainWindow::keepOnScreen()
{
    // The screen under the window's centre, else the window's own screen, else the primary one;
    // with none found nothing moves.
    QScreen *s = QGuiApplication::screenAt(geometry().center());
    if (!s)
        s = screen() ? screen() : QApplication::primaryScreen();
    if (s)
        setGeometry(FitOnScreen(geometry(), frame(), s->availableGeometry(), minimumSizeHint()));
}

QList<QSplitter *> MainWindow::splitters() const
{
    QList<QSplitter *> out;
    // findChildren searches the whole tree, so named splitters inside pages count too; unnamed
    // ones are left out because sizes are stored by name.
    for (QSplitter *s : findChildren<QSplitter *>())
        if (!s->objectName().isEmpty())
            out << s;
    return out;
}

void MainWindow::restoreLayout()
{
    // Without a layout file remembered_ keeps its initial, null geometry, so the window starts as
    // new.
    if (!layoutFile_.isEmpty())
        remembered_ = WindowLayout::load(layoutFile_);
    for (QSplitter *s : splitters()) {
        const QList<int> sizes = remembered_.splitters.value(s->objectName());
        // Sizes saved for a different number of panes are ignored, and the splitter keeps the
        // defaults from the constructor.
        if (sizes.size() == s->count()) {
            s->setSizes(sizes);
            paneSizes_.insert(s->objectName(), sizes);
        }
    }
    // A new window: as wide as its top bar on one row, within the screen.
    QScreen *s = remembered_.geometry.isNull() ? nullptr : QGuiApplication::screenAt(remembered_.geometry.center());
    if (!s)
        s = QApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
    if (remembered_.geometry.isNull()) {
        // The height is 760, or the free area's height if smaller; for a new window the
        // initialised handler later replaces it through fitToScreen.
        resize(qMin(sizeHint().width(), area.width()), qMin(760, area.height()));
        return;
    }
    // A remembered geometry is first fitted into its screen's free area; the window is then
    // maximised if it was when saved.
    setGeometry(FitOnScreen(remembered_.geometry, frame(), area, minimumSizeHint()));
    if (remembered_.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::restorePages()
{
    for (ui::PageControl *control : {&form_.shell.mainPages, &form_.shell.lowerPages}) {
        // Pages are matched by name, not by index; an empty or unknown name leaves the control's
        // active page unchanged.
        const QString name = remembered_.pages.value(control->name());
        for (ui::TabSheet *page : control->pages())
            if (!name.isEmpty() && page->name() == name)
                control->setActivePage(page);
    }
}

void MainWindow::saveLayout()
{
    if (layoutFile_.isEmpty())
        return;
    // Starting from remembered_ keeps the saved entries for splitters and page controls that are
    // not refreshed below, such as a splitter out of sight.
    WindowLayout layout = remembered_;
    layout.maximized = isMaximized();
    // When maximised, the normal geometry is stored, so the next start gets the unmaximised size
    // back and then maximises.
    layout.geometry = layout.maximized ? normalGeometry() : geometry();
    // A splitter out of sight keeps the sizes it had; so does a hidden pane (the main page
    // control in basic mode), whose room the others share meanwhile.
    for (QSplitter *s : splitters()) {
        if (!s->isVisible())
            continue;
        QList<int> sizes = s->sizes();
        const QList<int> before = paneSizes_.value(s->objectName());
        // Example: in basic mode the hidden main page control reports 0; with before {450, 250,
        // 250} its saved size stays 450, while the two visible panes keep their current sizes.
        for (int i = 0; i < sizes.size() && i < before.size(); ++i)
            if (s->widget(i)->isHidden())
                sizes[i] = before[i];
        layout.splitters.insert(s->objectName(), sizes);
    }
    // Only controls with an active page are written; the others keep any remembered page.
    for (ui::PageControl *control : {&form_.shell.mainPages, &form_.shell.lowerPages})
        if (const ui::TabSheet *page = control->activePage())
            layout.pages.insert(control->name(), page->name());
    // save returns an error text that is empty on success; a failure is only logged as a warning,
    // and closing goes on.
    const QString error = layout.save(layoutFile_);
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("Erreur : la disposition de la fenêtre n'est pas enregistrée : ") + error;
}

void MainWindow::bringToFront()
{
    // showNormal brings a minimised window back before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The layout is saved before the form's close handler runs, and the close is always accepted.
    saveLayout();
    form_.FormClose();
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on widgets whose top-level window is this one are considered; keys in other
    // windows pass through.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        // When FormKeyDown reports the key handled, the event stops here and the focused control
        // never sees it.
        if (form_.FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
