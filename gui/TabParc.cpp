/*
 * Builds the fleet page as one column of four bands. The first is a row of link filters, the
 * parallel count and the inventory buttons. The second is a splitter holding the inventory table
 * and the reader check group. The third is a row of profile controls, and the last is a read-only
 * log. The table is bound to parc.gParc with a colour callback that reads the cells of that same
 * model, and the splitter carries the fixed object name splParc.
 */
#include "TabParc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "CheckGroupWidget.h"
#include "parc/ParcPanel.h"

using namespace bound;

QWidget *createParcTab(parc::ParcPanel &parc, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(parc.tsParc.name());
    auto *column = new QVBoxLayout(page);

    // The Listage's links, the parallel readouts, the inventory buttons.
    auto *top = new QHBoxLayout;
    for (ui::CheckBox *box : {&parc.cbParcUsb, &parc.cbParcCom, &parc.cbParcIp})
        top->addWidget(CheckBox(*box, page));
    top->addWidget(new QLabel(QStringLiteral("IP en parallèle"), page));
    top->addWidget(SpinEdit(parc.seParcParallel, page));
    top->addWidget(Button(parc.bParcInventaire, page));
    top->addWidget(Button(parc.bParcSauverInventaire, page));
    top->addStretch(1);
    column->addLayout(top);

    auto *middle = new QSplitter(Qt::Horizontal, page);
    middle->setObjectName(QStringLiteral("splParc"));
    auto *table = new QTableWidget(middle);
    table->setObjectName(parc.gParc.name());
    // Editing is off, so the table only shows what gParc holds.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control (the arrows move in it).
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // The callback returns a colour for each cell, and an invalid QColor leaves the cell
    // unpainted. Only ColConfig is tinted, chosen by the start of its text: "conforme" gives
    // green, "différent" gives orange, empty text gives no colour and any other text gives red.
    // For example, "différent (2)" is orange and "absent" is red. The lambda holds parc by
    // reference, so the panel must outlive the table.
    bind::grid(parc.gParc, table, [&parc](int row, int col) {
        if (col != parc::ParcPanel::ColConfig)
            return QColor();
        const QString text = parc.gParc.cell(row, col);
        return text.startsWith(QLatin1String("conforme"))   ? QColor(0xC8, 0xF0, 0xC8)
               : text.startsWith(QStringLiteral("différent")) ? QColor(0xFF, 0xE0, 0xA0)
               : text.isEmpty()                              ? QColor()
                                                             : QColor(0xFF, 0xC0, 0xC0);
    });
    middle->addWidget(table);
    auto *checked = new CheckGroupWidget(parc.cbxgParc, middle);
    checked->setObjectName(parc.cbxgParc.name());
    middle->addWidget(checked);
    // Stretch factors 3 and 1 split any extra width between the table and the check group in the
    // ratio 3 to 1.
    middle->setStretchFactor(0, 3);
    middle->setStretchFactor(1, 1);
    // The splitter's stretch of 2 against the log's 1 gives it two thirds of the spare height.
    column->addWidget(middle, 2);

    // Profiles: the reader a profile is saved from, the profile applied, the backups' folder.
    auto *profiles = new QHBoxLayout;
    auto *source = new QComboBox(page);
    source->setObjectName(parc.cbParcLecteur.name());
    bind::comboBox(parc.cbParcLecteur, source);
    // In this row the reader combo has stretch 1, the profile path 2 and the backups folder 1. The
    // buttons and the caption keep their natural width.
    profiles->addWidget(source, 1);
    profiles->addWidget(Button(parc.bParcSauverProfil, page));
    profiles->addWidget(Edit(parc.eParcProfil, page), 2);
    profiles->addWidget(Button(parc.bParcChoisirProfil, page));
    profiles->addWidget(new QLabel(QStringLiteral("Sauvegardes"), page));
    profiles->addWidget(Edit(parc.eParcSauvegardes, page), 1);
    profiles->addWidget(Button(parc.bParcAppliquer, page));
    profiles->addWidget(Button(parc.bParcFirmware, page));
    column->addLayout(profiles);

    auto *log = new QPlainTextEdit(page);
    log->setObjectName(parc.mParc.name());
    log->setReadOnly(true);
    // The log is read-only, so only parc.mParc writes to it through this binding.
    bind::memo(parc.mParc, log, nullptr, 5000);
    column->addWidget(log, 1);
    return page;
}
