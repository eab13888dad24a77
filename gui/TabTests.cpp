/*
 * Builds the tests page as one row: the read/write test group; a column with the echo and UDP scan
 * groups; a column with the command-loop group and the stop button; and the playlist group, which
 * alone takes spare width. Each group is built by a helper in the anonymous namespace from the
 * same ToolsPanel, and each control is created bound to one of its models. The read/write map is
 * coloured from its own cell text when it is bound and again on each cellChanged from the model.
 */
#include "TabTests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "tools/ToolsPanel.h"

using namespace bound;

namespace {

// The load button of the playlist: a right-button press chooses the file.
class LoadButton : public QPushButton {
public:
    // The button is bound to btnLoadPL like the others and then given its caption. Because setText
    // comes after the binding, it replaces any text the binding set.
    LoadButton(tools::ToolsPanel &tools, QWidget *parent) : QPushButton(parent), tools_(tools)
    {
        setObjectName(tools.btnLoadPL.name());
        bind::button(tools.btnLoadPL, this);
        setText(QStringLiteral("Charger"));
    }

protected:
    // A right press goes to btnLoadPLMouseDown(true) and is not passed to QPushButton, so it
    // neither presses the button nor leads to clicked. Any other mouse button follows the normal
    // press handling.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            tools_.btnLoadPLMouseDown(true);
            return;
        }
        QPushButton::mousePressEvent(event);
    }

private:
    // The button holds the panel by reference, so the panel must outlive it.
    tools::ToolsPanel &tools_;
};

// Fills a grid with the test controls in rows 0 to 3 over two columns and the four counters as
// caption and value pairs from row 4. The cell map sits in column 2 and spans eight rows.
QWidget *ReadWriteGroup(tools::ToolsPanel &t, QWidget *parent)
{
    QGroupBox *group = Group(t.gbReadWrite, parent);
    auto *grid = new QGridLayout(group);
    grid->addWidget(Button(t.bTestRW, group), 0, 0);
    grid->addWidget(SpinEdit(t.eNBRW, group), 0, 1);
    grid->addWidget(Edit(t.edtRWMin, group), 1, 0);
    grid->addWidget(Edit(t.edtRWMax, group), 1, 1);
    grid->addWidget(CheckBox(t.cbStopFail, group), 2, 0);
    grid->addWidget(CheckBox(t.cbEndSound, group), 2, 1);
    grid->addWidget(CheckBox(t.cbrwGrid, group), 3, 0);
    const std::pair<const char *, ui::Label *> counters[] = {{"écritures ok", &t.cWOk},
                                                             {"écritures err", &t.cWErr},
                                                             {"lectures ok", &t.cROk},
                                                             {"lectures err", &t.cRErr}};
    // The counters fill rows 4 to 7, so the two columns end on the map's eighth row.
    int row = 4;
    for (const auto &[caption, label] : counters) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), group), row, 0);
        grid->addWidget(Label(*label, group), row++, 1);
    }
    auto *cells = new QTableWidget(group);
    cells->setObjectName(t.rwGrid.name());
    cells->horizontalHeader()->hide();
    cells->verticalHeader()->hide();
    cells->horizontalHeader()->setDefaultSectionSize(12);
    cells->verticalHeader()->setDefaultSectionSize(12);
    // The fixed size is 16 sections of 12 pixels plus 4, which makes 196 pixels in each direction.
    cells->setFixedSize(16 * 12 + 4, 16 * 12 + 4);
    // The text of a cell is its colour; the cells are painted again as the test marks them.
    const auto colour = [&t](int r, int c) {
        const QString mark = t.rwGrid.cell(r, c);
        if (mark == QLatin1String("W"))
            return QColor(Qt::blue);
        if (mark == QLatin1String("G"))
            return QColor(Qt::darkGreen);
        if (mark == QLatin1String("R"))
            return QColor(Qt::red);
        return QColor();
    };
    bind::grid(t.rwGrid, cells, colour);
    // The handler repaints only the changed cell. A cell with no item yet is skipped, and an
    // invalid colour clears the background with an empty brush. The colour lambda is copied into
    // the handler, and the cells pointer ties the connection to the table's lifetime.
    QObject::connect(&t.rwGrid, &ui::Grid::cellChanged, cells, [cells, colour](int r, int c) {
        if (QTableWidgetItem *item = cells->item(r, c)) {
            const QColor painted = colour(r, c);
            item->setBackground(painted.isValid() ? QBrush(painted) : QBrush());
        }
    });
    // The map sits in column 2, rows 0 to 7, one column wide.
    grid->addWidget(cells, 0, 2, 8, 1);
    return group;
}

// Lays out three spin boxes for count, data length and delay, then the UDP switch beside the start
// button, then the ok and error counts on one row.
QWidget *EchoGroup(tools::ToolsPanel &t, QWidget *parent)
{
    QGroupBox *group = Group(t.pEcho, parent);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Nb de tests à faire"), SpinEdit(t.spnEchoCnt, group));
    form->addRow(QStringLiteral("Longeur datas"), SpinEdit(t.spnEchoLen, group));
    form->addRow(QStringLiteral("Delai (ms)"), SpinEdit(t.spnEchoDelay, group));
    form->addRow(CheckBox(t.cbEchoUDP, group), Button(t.btstEcho, group));
    // The lambda is called at once and builds the two-label row on the spot, so addRow receives a
    // layout.
    form->addRow(QStringLiteral("ok / err"), [&] {
        auto *row = new QHBoxLayout;
        row->addWidget(Label(t.lEchoOk, group));
        row->addWidget(Label(t.lEchoErr, group));
        return row;
    }());
    return group;
}

// Lays out the scan count and the number of readers expected, then the complete and incomplete
// tallies and the last MAC, then the start button.
QWidget *ScanGroup(tools::ToolsPanel &t, QWidget *parent)
{
    QGroupBox *group = Group(t.pUDP, parent);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Nb de scans à faire"), SpinEdit(t.spnUDP, group));
    form->addRow(QStringLiteral("Nb lecteurs attendus"), SpinEdit(t.expectedReaders, group));
    form->addRow(QStringLiteral("complets"), Label(t.completeScans, group));
    form->addRow(QStringLiteral("incomplets"), Label(t.incompleteScans, group));
    form->addRow(QStringLiteral("MAC"), Label(t.lastScanMac, group));
    form->addRow(Button(t.btstUDP, group));
    return group;
}

// Lays out the command choice, count and delay, the ok and error labels, the command and data
// labels, the two start buttons and the stop-on-failure switch.
QWidget *LoopGroup(tools::ToolsPanel &t, QWidget *parent)
{
    QGroupBox *group = Group(t.pTestsBcl, parent);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Commande"), Combo(t.cbTestsBclCde, group));
    form->addRow(QStringLiteral("Nb de tests à faire"), SpinEdit(t.spnTestsBcl, group));
    form->addRow(QStringLiteral("Delai (ms)"), SpinEdit(t.spnTestsBclDelay, group));
    form->addRow(QStringLiteral("ok / err"), [&] {
        auto *row = new QHBoxLayout;
        row->addWidget(Label(t.lblBcl1, group));
        row->addWidget(Label(t.lblBcl2, group));
        return row;
    }());
    // The command label takes the label position of the row, and the data label takes the field
    // position.
    form->addRow(Label(t.lTestsCommande, group), Label(t.lTestsDatas, group));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(t.btnTestsBcl, group));
    buttons->addWidget(Button(t.btnFastTestsBcl, group));
    form->addRow(buttons);
    form->addRow(CheckBox(t.cbStopFailEcho, group));
    return group;
}

// Unlike the other groups, this one gets a fixed title rather than one from a model.
QWidget *PlaylistGroup(tools::ToolsPanel &t, QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("PlayList"), parent);
    auto *column = new QVBoxLayout(group);
    auto *table = new QTableWidget(group);
    table->setObjectName(t.sgCommandes.name());
    bind::grid(t.sgCommandes, table);
    table->verticalHeader()->setDefaultSectionSize(18);
    // Columns 0 to 4 are 40 pixels wide and column 5 is 135.
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, 40);
    table->setColumnWidth(5, 135);
    column->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new LoadButton(t, group));
    QPushButton *save = Button(t.btnSavePL, group);
    // As with the load button, the caption is set after binding and replaces the bound text.
    save->setText(QStringLiteral("Sauver"));
    buttons->addWidget(save);
    buttons->addWidget(Button(t.btnCmdPlayList, group));
    column->addLayout(buttons);
    return group;
}

} // namespace

TabTests::TabTests(tools::ToolsPanel &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(t.tsTests.name());
    auto *row = new QHBoxLayout(this);
    // The widgets are added left to right in this order, and only the playlist has a stretch.
    row->addWidget(ReadWriteGroup(t, this));
    auto *loops = new QVBoxLayout;
    loops->addWidget(EchoGroup(t, this));
    loops->addWidget(ScanGroup(t, this));
    row->addLayout(loops);
    auto *right = new QVBoxLayout;
    right->addWidget(LoopGroup(t, this));
    right->addWidget(Button(t.btnTestsStop, this));
    row->addLayout(right);
    row->addWidget(PlaylistGroup(t, this), 1);
}
