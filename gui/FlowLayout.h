#pragma once
// A layout that places its widgets left to right and starts a new row where the next one
// does not fit the width: the window's top bar on a narrow screen. Each row is as high as
// its highest widget, which it centres vertically. Its minimum width is its widest widget;
// its height is that of the rows at its current width.
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // The number of rows at the width last given.
    int rows() const { return rows_; }

private:
    // Places the shown items in `width` (without the margins), moving them when `origin`
    // is given; returns the rows' total height and sets `rows`.
    int arrange(int width, const QPoint *origin, int *rows) const;
    // The width the rows are laid out in: the one last given, else one row.
    int currentWidth() const;

    QList<QLayoutItem *> items_;
    int horizontal_;
    int vertical_;
    int width_ = -1;
    int rows_ = 1;
};
