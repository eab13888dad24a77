#include "ReaderListView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "PopupMenuButton.h"
#include "RadioGroupWidget.h"
#include "ReaderDialog.h"
#include "shell/TfPrincipale.h"

ReaderListView::ReaderListView(TfPrincipale &form, QWidget *parent) : QWidget(parent), form_(form)
{
    setObjectName(QStringLiteral("ReaderListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bound::Button(form.bDetect, this));
    buttons->addWidget(bound::Button(form.bVersion, this));
    buttons->addWidget(new PopupMenuButton(form.pmReaderActions, QStringLiteral("..."), this));
    column->addLayout(buttons);

    auto *list = new RadioGroupWidget(form.rgReader, this);
    list->setObjectName(QStringLiteral("rgReader"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &ReaderListView::showReadersMenu);
    list_ = list;
    column->addWidget(list, 1);

    auto *flags = new QHBoxLayout;
    flags->addWidget(bound::CheckBox(form.cbMini, this));
    flags->addWidget(bound::CheckBox(form.cbFMI, this));
    flags->addStretch(1);
    flags->addWidget(bound::Button(form.bScanIP, this));
    column->addLayout(flags);

    auto *version = new QLabel(this);
    version->setObjectName(QStringLiteral("lblReaderVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bind::label(form.lblReaderVersion, version);
    column->addWidget(version);

    // The list grows with its entries, up to the space the Listage leaves it.
    const auto fit = [this, list] { list->setMaximumHeight(std::max(form_.readers.listHeight, 52) + 40); };
    connect(&form.rgReader, &ui::RadioGroup::itemsChanged, this, fit);
    fit();

    form.ShowReaderForm = [this](TfrmReader &entry) { return ReaderDialog::run(entry, window()); };
}

void ReaderListView::showReadersMenu(const QPoint &at)
{
    QMenu popup(this);
    for (ui::MenuItem *item : form_.pmReaders.items()) {
        if (!item->visible())
            continue;
        QAction *action = popup.addAction(item->caption());
        action->setObjectName(item->objectName());
        action->setEnabled(item->enabled());
        connect(action, &QAction::triggered, item, [item] { item->click(); });
    }
    popup.exec(list_->mapToGlobal(at));
}
