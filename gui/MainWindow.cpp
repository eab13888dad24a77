#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "FirmwareButtons.h"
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

MainWindow::MainWindow(TfPrincipale &form, QWidget *parent) : QMainWindow(parent), form_(form)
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
    pages1->addTab(new TabOptionsLog(form.shell, form.links, form.readers, form.netsetup, pages1), QString());
    pages1->addTab(new TabConfig(form.config, pages1), QString());
    pages1->addTab(new TabConfig2(form.config, form.readers, pages1), QString());
    pages1->addTab(createClientCardTab(form.cards, pages1), QString());
    pages1->addTab(new TabUdpClient(form.netsetup, form.readers, pages1), QString());
    pages1->addTab(new TabAncienV4(form.netsetup, pages1), QString());
    pages1->addTab(createIpServerTab(form.links, pages1), QString());
    pages1->addTab(new TabTests(form.tools, pages1), QString());
    pages1->addTab(new TabChronos(form.tools, pages1), QString());
    pages1->addTab(new TabAfficheur(form.tools, pages1), QString());
    // The fleet work drives tools of its own beside this one; its controls are the window's.
    auto *parc = new parc::ParcPanel(form.dialogs, &form, &form.links);
    form.shell.mainPages.addPage(&parc->tsParc);
    parc->tsParc.setTabVisible(form.shell.mode.advanced); // shown with the other pages
    pages1->addTab(createParcTab(*parc, pages1), QString());
    bind::pages(form.shell.mainPages, pages1);

    auto *readers = new ReaderListView(form.readers, central);
    readers->setMinimumWidth(230);

    auto *middle = new QSplitter(Qt::Horizontal, central);
    middle->addWidget(readers);
    middle->addWidget(createMainLog(form.shell, middle));
    middle->setStretchFactor(0, 0);
    middle->setStretchFactor(1, 1);
    middle->setSizes({250, 750});

    auto *pages2 = new QTabWidget(central);
    pages2->setObjectName(QStringLiteral("JvPageControl2"));
    pages2->addTab(createDebugLog(form.shell, pages2), QString());
    pages2->addTab(createBluetoothPage(form.config, pages2), QString());
    pages2->addTab(createPassagePage(form.tools, pages2), QString());
    bind::pages(form.shell.lowerPages, pages2);

    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pages1);
    splitter->addWidget(middle);
    splitter->addWidget(pages2);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 3);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // The progress bars at the bottom of the window.
    for (ui::ProgressBar *model : {&form.shell.readProgress, &form.shell.writeProgress}) {
        auto *bar = new QProgressBar(statusBar());
        bar->setObjectName(model->name());
        bar->setFixedWidth(220);
        bar->setMaximumHeight(14);
        bar->setTextVisible(false);
        bind::progressBar(*model, bar);
        statusBar()->addPermanentWidget(bar);
    }
    statusBar()->setSizeGripEnabled(true);

    // At the end of its initialisation the window takes the screen's height.
    connect(&form, &TfPrincipale::initialised, this, [this] { fitToScreen(75); });
    keyboard::SetUpPages(this);
    resize(1100, 760);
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
    row->addWidget(new LinkBox(form_.links, bar));
    row->addWidget(new LinkControls(form_.links, bar), 0, Qt::AlignVCenter);
    // The Telnet setup of an older reader's module, beside the reader address; the baud
    // rate shortcut, shown when readers found by the search did not answer (F8).
    row->addWidget(bound::Button(form_.netsetup.bWTelnet, bar), 0, Qt::AlignVCenter);
    row->addWidget(bound::Button(form_.netsetup.bProgXport, bar), 0, Qt::AlignVCenter);
    row->addWidget(bound::Button(form_.cards.bCartePres, bar), 0, Qt::AlignVCenter);
    row->addWidget(createFirmwareButtons(form_.firmware, form_.config, bar), 0, Qt::AlignVCenter);

    auto *led = new LedWidget(form_.shell.otherProgramsLed, bar);
    led->setObjectName(QStringLiteral("JvLED6"));
    row->addSpacing(10);
    row->addWidget(led, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *advanced = new QLabel(bar);
    advanced->setObjectName(QStringLiteral("lblAdvanced"));
    advanced->setCursor(Qt::PointingHandCursor);
    advanced->setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; }"));
    bind::label(form_.shell.lblAdvanced, advanced);
    row->addWidget(advanced, 0, Qt::AlignTop | Qt::AlignRight);
    return bar;
}

void MainWindow::fitToScreen(int bottomMargin)
{
    QScreen *s = screen() ? screen() : QApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    resize(width(), qMax(minimumSizeHint().height(), s->geometry().height() - bottomMargin));
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    form_.FormClose();
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        if (form_.FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
