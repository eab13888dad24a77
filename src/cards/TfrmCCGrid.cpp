/*
 * Shows the 256 card bytes in a 17 by 17 grid whose row 0 and column 0 hold the headers, and turns
 * the grid back into bytes. Address i lives in cell (i / 16 + 1, i % 16 + 1). ResetGrid rebuilds
 * the whole shape and runs from the constructor, so the grid starts with headers and every data
 * cell "0". ShowImage writes an image into the cells, and GridImage and BlockBytes read the cells
 * back. Cells that do not parse as a hex byte become 00 when read back. The fills and GreyLabels
 * change the view only.
 */
#include "cards/TfrmCCGrid.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "cards/CardData.h"
#include "cards/CardDump.h"
#include "protocol/Conversions.h"

namespace cards {

TfrmCCGrid::TfrmCCGrid(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TfrmCCGrid"));
    sgCardMem.setFixedRows(1);
    sgCardMem.setFixedColumns(1);
    initGrid.setHint(QStringLiteral("efface le contenu de la grille de controle"));
    initArray.setHint(QStringLiteral("efface le tableau des valeurs"));
    fillArrayFromControls.setHint(
        QStringLiteral("remplissage du tableau des valeurs avec les reglages des composants"));
    fillArrayFromGrid.setHint(
        QStringLiteral("remplissage du tableau des valeurs avec le contenu de la grille"));
    useArray.setHint(QStringLiteral("reglage des composants avec les valeurs du tableau"));
    fillGrid.setHint(QStringLiteral("affichage des valeurs dans la grille"));
    updateGrid.setHint(QStringLiteral("charge le tableur et la grille avec les infos des composants"));
    writeConfigCard.setHint(QStringLiteral("ecriture rapide carte ($30-$4F)"));
    // The hints only appear because each of the eight buttons also gets setShowHint(true).
    for (ui::Control *c : std::initializer_list<ui::Control *>{&initGrid, &initArray, &fillArrayFromControls,
                                                               &fillArrayFromGrid, &useArray, &fillGrid,
                                                               &updateGrid, &writeConfigCard})
        c->setShowHint(true);
    pmActions.addItem(QStringLiteral("save1"), QStringLiteral("save"));
    pmActions.addItem(QStringLiteral("load1"), QStringLiteral("load"));
    pmActions.addSeparator();
    pmActions.addItem(QStringLiteral("fill001"), QStringLiteral("fill 00"));
    pmActions.addItem(QStringLiteral("fillFF1"), QStringLiteral("fill FF"));
    pmActions.addItem(QStringLiteral("fillrnd1"), QStringLiteral("fill rnd"));
    // These three start hidden, while checkLabel stays visible.
    for (ui::Label *hidden : {&signatureLabel, &configCheckLabel, &teaLabel})
        hidden->setVisible(false);
    mTEALog.setVisible(false);
    mTEALog.setReadOnly(true);
    ResetGrid();
}

void TfrmCCGrid::ResetGrid()
{
    // Every cell, headers included, starts as "0". The headers are then written over row 0 and
    // column 0, and the corner is emptied.
    QList<QStringList> rows(17, QStringList(17, QStringLiteral("0")));
    rows[0][0].clear();
    for (int i = 1; i <= 16; ++i) {
        // Header i - 1 numbers both block and column, so data cell (r, c) holds address (r - 1) *
        // 16 + (c - 1).
        rows[0][i] = GridHeader(i - 1);
        rows[i][0] = GridHeader(i - 1);
    }
    sgCardMem.setCells(rows);
}

void TfrmCCGrid::ShowImage(const QByteArray &image)
{
    // A grid loaded from a file of another shape gets its cells and headers back first.
    if (sgCardMem.rowCount() != 17 || sgCardMem.columnCount() != 17)
        ResetGrid();
    // The 256 cells at once: one change of the grid for the view.
    static const QStringList kHex = [] {
        QStringList texts;
        for (int i = 0; i < 256; ++i)
            texts << HexByte(i);
        return texts;
    }();
    // The current cells are copied so that the headers are kept, and only data cells are replaced
    // before the single setCells.
    QList<QStringList> rows = sgCardMem.cells();
    for (int i = 0; i < kCardSize; ++i)
        rows[i / 16 + 1][i % 16 + 1] = kHex[i < image.size() ? quint8(image[i]) : 0];
    sgCardMem.setCells(rows);
}

QByteArray TfrmCCGrid::GridImage(QList<int> *badCells) const
{
    QByteArray image(kCardSize, '\0');
    for (int i = 0; i < kCardSize; ++i) {
        const auto byte = CellByte(sgCardMem.cell(i / 16 + 1, i % 16 + 1));
        // An unreadable cell is recorded by address only when a list is passed, and it still
        // writes 00 into the image.
        if (!byte && badCells)
            badCells->append(i);
        image[i] = char(byte.value_or(0));
    }
    return image;
}

QByteArray TfrmCCGrid::BlockBytes(int block) const
{
    QByteArray bytes;
    for (int c = 1; c <= 16; ++c)
        bytes.append(char(CellByte(sgCardMem.cell(block + 1, c)).value_or(0)));
    return bytes;
}

void TfrmCCGrid::Fill(int value)
{
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c <= 16; ++c)
            sgCardMem.setCell(r, c, HexByte(value));
}

void TfrmCCGrid::FillRandom()
{
    // The seed is the clock in milliseconds cut to 32 bits, so two fills in the same millisecond
    // give the same grid.
    QRandomGenerator random{quint32(QDateTime::currentMSecsSinceEpoch())};
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c <= 16; ++c)
            sgCardMem.setCell(r, c, HexByte(int(random.bounded(255))));
}

void TfrmCCGrid::GreyLabels()
{
    for (ui::Label *label : {&signatureLabel, &checkLabel, &configCheckLabel})
        label->setFontColor(ui::colors::Grey);
}

bool TfrmCCGrid::Highlighted(int row, int column)
{
    // Row 4 covers addresses 0x30 to 0x3F and row 5, columns 1 to 4, covers 0x40 to 0x43. That
    // makes 20 bytes in all.
    return (row == 4 && column >= 1 && column <= 16) || (row == 5 && column >= 1 && column <= 4);
}

} // namespace cards
