#pragma once
// A grid of text cells (row, column), with fixed header rows and columns.
#include <QList>
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class Grid : public Control {
    Q_OBJECT
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY sizeChanged)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount NOTIFY sizeChanged)
    Q_PROPERTY(int fixedRows READ fixedRows WRITE setFixedRows NOTIFY fixedChanged)
    Q_PROPERTY(int fixedColumns READ fixedColumns WRITE setFixedColumns NOTIFY fixedChanged)
public:
    Grid(QObject *parent, const QString &name, int rows = 0, int columns = 0);

    int rowCount() const { return int(cells_.size()); }
    int columnCount() const { return columns_; }
    // Growing adds empty cells; shrinking drops the cells beyond.
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void setSize(int rows, int columns);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int fixedColumns() const { return fixedColumns_; }
    void setFixedColumns(int columns);

    // Out-of-range cells read as empty and ignore writes.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QStringList row(int row) const { return cells_.value(row); }
    void setRow(int row, const QStringList &texts);
    // Empties every cell, keeping the size.
    void clearCells();
    // Replaces size and content at once.
    void setCells(const QList<QStringList> &rows);
    const QList<QStringList> &cells() const { return cells_; }

signals:
    void cellChanged(int row, int column, const QString &text);
    void sizeChanged(int rows, int columns);
    void fixedChanged();
    void reset();

private:
    QList<QStringList> cells_;
    int columns_ = 0;
    int fixedRows_ = 0;
    int fixedColumns_ = 0;
};

} // namespace ui
