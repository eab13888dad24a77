/*
 * Builds the reader panel from a readers::ReadersPanel model. Action buttons and a reader actions
 * menu sit on top, then the reader radio list inside a scroll area, two check boxes with a scan
 * button, and a selectable version label. The list's right-click menu is built fresh from the
 * model's pmReaders items each time it opens. The constructor also installs the model's
 * ShowReaderForm callback, so the model can open ReaderDialog and learn whether the entry was
 * confirmed.
 */
#include "ReaderListView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "PopupMenuButton.h"
#include "RadioGroupWidget.h"
#include "ReaderDialog.h"
#include "readers/ReadersPanel.h"

ReaderListView::ReaderListView(readers::ReadersPanel &readers, QWidget *parent)
    : QWidget(parent), readers_(readers)
{
    setObjectName(QStringLiteral("ReaderListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bound::Button(readers.bDetect, this));
    buttons->addWidget(bound::Button(readers.bVersion, this));
    buttons->addWidget(new PopupMenuButton(readers.pmReaderActions, QStringLiteral("..."), this));
    column->addLayout(buttons);

    auto *list = new RadioGroupWidget(readers.rgReader, this);
    list->setObjectName(QStringLiteral("rgReader"));
    // With CustomContextMenu, a right click emits customContextMenuRequested with a point in the
    // list's own coordinates, which showReadersMenu handles.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &ReaderListView::showReadersMenu);
    list_ = list;
    // A long list scrolls rather than push the rest of the window off the screen.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rgReaderScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list is resized to the viewport, so it fills the width and scrolls only when it is
    // taller than the area.
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto *flags = new QHBoxLayout;
    flags->addWidget(bound::CheckBox(readers.cbMini, this));
    flags->addWidget(bound::CheckBox(readers.cbFMI, this));
    flags->addStretch(1);
    flags->addWidget(bound::Button(readers.bScanIP, this));
    column->addLayout(flags);

    auto *version = new QLabel(this);
    version->setObjectName(QStringLiteral("lblReaderVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bind::label(readers.lblReaderVersion, version);
    column->addWidget(version);

    // The list grows with its entries (two columns beyond eight), up to a height that leaves
    // the main log room.
    const auto fit = [this, scroll] {
        // Counted up to eight rows. An empty list gives the 52 floor plus 40, which is 92 pixels.
        // 3 entries give 3*22+30 = 96 plus 40, which is 136 pixels. Eight or more give 206 plus
        // 40, which is 246 pixels.
        const int rows = std::min(readers_.rgReader.count(), 8);
        scroll->setMaximumHeight(std::clamp(rows * 22 + 30, 52, 390) + 40);
    };
    connect(&readers.rgReader, &ui::RadioGroup::itemsChanged, this, fit);
    fit();

    // window() is read when the callback runs, so the dialog is centred on the top-level window
    // holding this panel, not on the panel itself.
    readers.ShowReaderForm = [this](TfrmReader &entry) { return ReaderDialog::run(entry, window()); };
}

void ReaderListView::showReadersMenu(const QPoint &at)
{
    // The menu lives on the stack: exec blocks until it closes, and its actions are destroyed with
    // it.
    QMenu popup(this);
    for (ui::MenuItem *item : readers_.pmReaders.items()) {
        // Hidden items are left out entirely. Disabled ones still appear, greyed.
        if (!item->visible())
            continue;
        QAction *action = popup.addAction(item->caption());
        action->setObjectName(item->objectName());
        action->setEnabled(item->enabled());
        // The item is the connection's context, so the connection is dropped if the item is
        // destroyed while the menu is open.
        connect(action, &QAction::triggered, item, [item] { item->click(); });
    }
    popup.exec(list_->mapToGlobal(at));
}
