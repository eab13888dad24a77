#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "LedWidget.h"
#include "LinkBox.h"
#include "LinkControls.h"
#include "LogViews.h"
#include "RadioGroupWidget.h"
#include "ReaderListView.h"
#include "TabConfig.h"
#include "TabConfig2.h"
#include "TabOptionsLog.h"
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
    pages1->addTab(new TabOptionsLog(form, pages1), QString());
    pages1->addTab(new TabConfig(form, pages1), QString());
    pages1->addTab(new TabConfig2(form, pages1), QString());
    bind::pages(form.JvPageControl1, pages1);

    auto *readers = new ReaderListView(form, central);
    readers->setMinimumWidth(230);

    auto *middle = new QSplitter(Qt::Horizontal, central);
    middle->addWidget(readers);
    middle->addWidget(createMainLog(form, middle));
    middle->setStretchFactor(0, 0);
    middle->setStretchFactor(1, 1);
    middle->setSizes({250, 750});

    auto *pages2 = new QTabWidget(central);
    pages2->setObjectName(QStringLiteral("JvPageControl2"));
    pages2->addTab(createDebugLog(form, pages2), QString());
    bind::pages(form.JvPageControl2, pages2);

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
    for (ui::ProgressBar *model : {&form.JvSpecialProgress1, &form.JvSpecialProgress2}) {
        auto *bar = new QProgressBar(statusBar());
        bar->setObjectName(model->name());
        bar->setFixedWidth(220);
        bar->setMaximumHeight(14);
        bar->setTextVisible(false);
        bind::progressBar(*model, bar);
        statusBar()->addPermanentWidget(bar);
    }
    statusBar()->setSizeGripEnabled(true);

    connect(&form, &TfPrincipale::fitToScreenRequested, this, &MainWindow::fitToScreen);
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
    row->addWidget(new LinkBox(form_, bar));
    row->addWidget(new LinkControls(form_, bar), 0, Qt::AlignVCenter);

    auto *led = new LedWidget(form_.JvLED6, bar);
    led->setObjectName(QStringLiteral("JvLED6"));
    row->addSpacing(10);
    row->addWidget(led, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *advanced = new QLabel(bar);
    advanced->setObjectName(QStringLiteral("lblAdvanced"));
    advanced->setCursor(Qt::PointingHandCursor);
    advanced->setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; }"));
    bind::label(form_.lblAdvanced, advanced);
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
