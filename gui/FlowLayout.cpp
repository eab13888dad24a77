/*
 * A QLayout that owns its items in insertion order and places the non-empty ones in wrapped rows.
 * arrange is the one routine for both measuring and placing: it only measures when no origin is
 * given and sets geometries when one is. setGeometry records the width and row count it was last
 * given. currentWidth feeds that width back into minimumSize and sizeHint, so the reported height
 * follows the width.
 */
#include "FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its QLayoutItems and deletes them. takeAt(0) shrinks the list until it
    // returns nullptr.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Returns nullptr for any index out of range, which ends loops like the destructor's.
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int FlowLayout::arrange(int width, const QPoint *origin, int *rows) const
{
    // The rows first (which items, how high), then each item centred in its row.
    struct Row {
        QList<QLayoutItem *> items;
        int height = 0;
    };
    QList<Row> lines;
    int x = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // A new row starts when the item would overflow, but only if the row already holds
        // something (x > 0), so an item wider than the layout gets a row of its own. With width
        // 100, spacing 6 and items 60 and 50 wide, x becomes 66 after the first item; 66 + 50 =
        // 116 > 100, so the second item starts a new row.
        if (lines.isEmpty() || (x > 0 && x + size.width() > width)) {
            lines.append(Row());
            x = 0;
        }
        lines.last().items << item;
        lines.last().height = qMax(lines.last().height, size.height());
        x += size.width() + horizontal_;
    }
    int y = 0;
    for (const Row &row : lines) {
        if (origin) {
            int left = 0;
            for (QLayoutItem *item : row.items) {
                const QSize size = item->sizeHint().expandedTo(item->minimumSize());
                // Centres the item vertically in its row: a row 24 high with an item 18 high puts
                // the item 3 pixels down.
                item->setGeometry(QRect(*origin + QPoint(left, y + (row.height - size.height()) / 2), size));
                left += size.width() + horizontal_;
            }
        }
        y += row.height + vertical_;
    }
    if (rows)
        *rows = qMax(1, int(lines.size()));
    // Removes the spacing added after the last row; with no shown items the height is 0. The row
    // count is at least 1.
    return lines.isEmpty() ? 0 : y - vertical_;
}

int FlowLayout::currentWidth() const
{
    // Before the first setGeometry, width_ is −1, so the width of all shown items on one row,
    // trailing spacing included, is used.
    if (width_ >= 0)
        return width_;
    int width = 0;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            width += item->sizeHint().width() + horizontal_;
    return width;
}

QSize FlowLayout::minimumSize() const
{
    int width = 0;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            width = qMax(width, item->sizeHint().expandedTo(item->minimumSize()).width());
    const QMargins m = contentsMargins();
    // The minimum width is the widest single item, so each item always fits a row. The height is
    // taken at the larger of that width and the current width.
    return QSize(width, arrange(qMax(width, currentWidth()), nullptr, nullptr)) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    int width = 0;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            width += item->sizeHint().width() + horizontal_;
    // Removes the spacing counted after the last item.
    width = qMax(0, width - horizontal_);
    return QSize(width, arrange(qMax(minimumSize().width() - m.left() - m.right(), currentWidth()), nullptr, nullptr)) +
           QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inside = rect.marginsRemoved(contentsMargins());
    const QPoint origin = inside.topLeft();
    int rows = 1;
    arrange(inside.width(), &origin, &rows);
    // Compared before rows_ is overwritten.
    const bool changed = rows != rows_;
    width_ = inside.width();
    rows_ = rows;
    // Another number of rows is another height: the layouts above take it on their next pass.
    if (changed && parentWidget())
        parentWidget()->updateGeometry();
}
