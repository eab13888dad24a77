/*
 * Grid model stored as a list of rows, each padded to columns_ entries. The row count comes from
 * the list size, but the column count is kept in columns_ so that a grid with zero rows keeps its
 * width. All resizing goes through setSize or setCells, which keep every row exactly columns_
 * long.
 */
#include "ui/Grid.h"

namespace ui {

Grid::Grid(QObject *parent, const QString &name, int rows, int columns) : Control(parent, name)
{
    setSize(rows, columns);
}

void Grid::setRowCount(int rows)
{
    setSize(rows, columns_);
}

void Grid::setColumnCount(int columns)
{
    setSize(rowCount(), columns);
}

void Grid::setSize(int rows, int columns)
{
    // Negative sizes are treated as 0.
    rows = qMax(0, rows);
    columns = qMax(0, columns);
    // An unchanged size returns here, so sizeChanged fires only on a real change.
    if (rows == rowCount() && columns == columns_)
        return;
    // Resizing pads with empty strings and drops cells beyond the new size. Rows are resized again
    // below so that new rows also get the column count.
    cells_.resize(rows);
    for (QStringList &r : cells_)
        r.resize(columns);
    columns_ = columns;
    emit sizeChanged(rows, columns);
}

void Grid::setFixedRows(int rows)
{
    if (rows != fixedRows_) {
        fixedRows_ = rows;
        emit fixedChanged();
    }
}

void Grid::setFixedColumns(int columns)
{
    if (columns != fixedColumns_) {
        fixedColumns_ = columns;
        emit fixedChanged();
    }
}

QString Grid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return {};
    return cells_[row][column];
}

void Grid::setCell(int row, int column, const QString &text)
{
    // Out-of-range and unchanged writes return without emitting cellChanged.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_ || cells_[row][column] == text)
        return;
    cells_[row][column] = text;
    emit cellChanged(row, column, text);
}

void Grid::setRow(int row, const QStringList &texts)
{
    // texts.value(c) gives an empty string for missing entries, so a short list blanks the
    // remaining cells. Extra entries are ignored, and an out-of-range row changes nothing.
    for (int c = 0; c < columns_; ++c)
        setCell(row, c, texts.value(c));
}

void Grid::clearCells()
{
    for (QStringList &r : cells_)
        for (QString &c : r)
            c.clear();
    // Emits reset even when every cell was already empty.
    emit reset();
}

void Grid::setCells(const QList<QStringList> &rows)
{
    int columns = 0;
    // The new width is the widest row. For example, rows of 2 and 3 texts give 3 columns, and the
    // short row is padded.
    for (const QStringList &r : rows)
        columns = qMax(columns, int(r.size()));
    // Compared before cells_ is replaced, so sizeChanged fires only when the dimensions differ.
    // reset always fires.
    const bool resized = rows.size() != cells_.size() || columns != columns_;
    cells_ = rows;
    for (QStringList &r : cells_)
        r.resize(columns);
    columns_ = columns;
    if (resized)
        emit sizeChanged(rowCount(), columns_);
    emit reset();
}

} // namespace ui
