// Binders of the grid of text cells and of the date picker that allows no date.
#include <QBrush>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include "Binders.h"
#include "ui/Controls.h"

namespace bind {

namespace {

// The picker's lowest value stands for "no date" and shows blank.
const QDateTime kNoDate(QDate(2000, 1, 1), QTime(0, 0));

} // namespace

// The picker's minimum shows as a blank through its special value text, so a model value that is
// null or at or before kNoDate is shown as that minimum. Going back to the minimum in the picker
// hands the model a null QDateTime. For example, a model value in 1999 shows blank and is never
// written back.
void dateTimeEdit(ui::DateTimeEdit &model, QDateTimeEdit *widget)
{
    control(model, widget);
    widget->setCalendarPopup(true);
    widget->setMinimumDateTime(kNoDate);
    widget->setSpecialValueText(QStringLiteral(" "));
    widget->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The blocker keeps the widget's dateTimeChanged silent while the model's value is pushed in.
    // Without it, a model date before kNoDate would be clamped and echoed back to the model as a
    // null date.
    const auto show = [widget](const QDateTime &value) {
        const QSignalBlocker block(widget);
        widget->setDateTime(value.isNull() || value <= kNoDate ? kNoDate : value);
    };
    show(model.dateTime());
    QObject::connect(&model, &ui::DateTimeEdit::dateTimeChanged, widget, show);
    QObject::connect(widget, &QDateTimeEdit::dateTimeChanged, &model, [&model](const QDateTime &value) {
        model.setDateTime(value <= kNoDate ? QDateTime() : value);
    });
}

// The grid follows the model through full rebuilds on reset, size or fixed-count changes, and
// through single-cell updates on cellChanged. User edits reach the model through itemChanged.
void grid(ui::Grid &model, QTableWidget *widget, const std::function<QColor(int, int)> &background)
{
    control(model, widget);
    widget->horizontalHeader()->hide();
    widget->verticalHeader()->hide();
    // Cells in the first fixedRows() rows or the first fixedColumns() columns are read-only and
    // take the palette's Button colour. Other cells are editable and take background(row, column)
    // when one is given, and an invalid colour leaves the default brush. For example, with one
    // fixed row, cell (0,2) is grey and cell (1,0) is editable.
    const auto paint = [&model, widget, background](int row, int column) {
        QTableWidgetItem *item = widget->item(row, column);
        if (!item)
            return;
        const bool fixed = row < model.fixedRows() || column < model.fixedColumns();
        item->setFlags(fixed ? Qt::ItemIsEnabled
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        QColor colour = fixed ? widget->palette().color(QPalette::Button) : QColor();
        if (!fixed && background)
            colour = background(row, column);
        item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    };
    // A fresh item is set for every cell under a blocker, so filling the table does not send each
    // text back through setCell.
    const auto rebuild = [&model, widget, paint] {
        const QSignalBlocker block(widget);
        widget->setRowCount(model.rowCount());
        widget->setColumnCount(model.columnCount());
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) {
                auto *item = new QTableWidgetItem(model.cell(r, c));
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget->setItem(r, c, item);
                paint(r, c);
            }
    };
    rebuild();
    // Any of these signals can change which cells exist or which are fixed, so each one rebuilds
    // the whole table rather than patching it.
    QObject::connect(&model, &ui::Grid::reset, widget, rebuild);
    QObject::connect(&model, &ui::Grid::sizeChanged, widget, rebuild);
    QObject::connect(&model, &ui::Grid::fixedChanged, widget, rebuild);
    // A changed cell takes the colour its new text calls for.
    QObject::connect(&model, &ui::Grid::cellChanged, widget,
                     [widget, paint](int row, int column, const QString &text) {
                         // The blocker stops the text and flag changes from echoing to setCell. A
                         // cell the widget has no item for is skipped.
                         const QSignalBlocker block(widget);
                         if (QTableWidgetItem *item = widget->item(row, column)) {
                             item->setText(text);
                             paint(row, column);
                         }
                     });
    // This runs only for unblocked item changes, which are the user's edits, since every
    // model-driven change above is made under a blocker.
    QObject::connect(widget, &QTableWidget::itemChanged, &model, [&model](QTableWidgetItem *item) {
        model.setCell(item->row(), item->column(), item->text());
    });
}

} // namespace bind
