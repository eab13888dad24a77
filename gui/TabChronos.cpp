/*
 * Builds the response-time tab from tools::ToolsPanel: a filter combo and four buttons on the
 * left, a bound text memo in the middle and a QtCharts view on the right. BindChart replaces the
 * view's chart with one holding two line series and two value axes. It redraws them from the
 * ui::LineChart model on every changed signal and sizes the axes to the data.
 */
#include "TabChronos.h"

#include <cmath>
#include <memory>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include "Binders.h"
#include "BoundWidgets.h"
#include "tools/ToolsPanel.h"

using namespace bound;

namespace {

// The chart follows its model: the delays as a line, the average as a level line.
void BindChart(ui::LineChart &model, QChartView *view)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *delays = new QLineSeries(chart);
    auto *average = new QLineSeries(chart);
    average->setColor(Qt::red);
    chart->addSeries(delays);
    chart->addSeries(average);
    auto *x = new QValueAxis(chart);
    auto *y = new QValueAxis(chart);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *s : {delays, average}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // The view gives up its own empty chart without freeing it.
    std::unique_ptr<QChart> empty(view->chart());
    view->setChart(chart);
    // update holds the model by reference and the series and axes by pointer. The connection is
    // tied to the view, so it ends when the view is destroyed, and the chart owns the series and
    // axes.
    const auto update = [&model, delays, average, x, y] {
        QList<QPointF> points;
        // Each sample's x is its position in the list: delays {5, 8, 6} become (0,5), (1,8),
        // (2,6).
        for (qsizetype i = 0; i < model.points().size(); ++i)
            points << QPointF(qreal(i), model.points().at(i));
        delays->replace(points);
        // last is at least 1, so an empty or one-point list still gets the x range 0 to 1. With 25
        // points, last is 24.
        const qreal last = std::max<qreal>(1, qreal(model.points().size() - 1));
        // A level is drawn as a flat line across the whole x range. Without one, the red series is
        // emptied.
        if (model.level())
            average->replace({QPointF(0, *model.level()), QPointF(last, *model.level())});
        else
            average->clear();
        x->setRange(0, last);
        y->setRange(0, model.yMaximum());
        // The sample numbers are whole numbers, the delays milliseconds.
        x->setTitleText(model.xTitle());
        y->setTitleText(model.yTitle());
        x->setLabelFormat(QStringLiteral("%d"));
        x->setTickType(QValueAxis::TicksDynamic);
        x->setTickAnchor(0);
        // The tick step aims at about ten steps across. With last 24 the step is ceil(2.4) = 3,
        // giving ticks at 0, 3 and so on up to 24. Below ten samples, the step is 1.
        x->setTickInterval(std::max<qreal>(1, std::ceil(last / 10)));
        y->setLabelFormat(QStringLiteral("%d"));
    };
    QObject::connect(&model, &ui::LineChart::changed, view, update);
    update();
    bind::control(model, view);
}

} // namespace

TabChronos::TabChronos(tools::ToolsPanel &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(t.tsChronos.name());
    auto *row = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *filter = new QComboBox(this);
    filter->setObjectName(t.chronosFilter.name());
    bind::comboBox(t.chronosFilter, filter);
    left->addWidget(filter);
    for (ui::Button *b : {&t.bMemList, &t.bMemExport, &t.bMemGraph, &t.chronosClear})
        left->addWidget(Button(*b, this));
    left->addStretch(1);
    row->addLayout(left);
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName(t.mChrono.name());
    bind::memo(t.mChrono, memo);
    row->addWidget(memo, 1);
    auto *view = new QChartView(this);
    view->setObjectName(t.JvChart1.name());
    view->setMinimumSize(320, 200);
    BindChart(t.JvChart1, view);
    // The chart gets stretch 2 against the memo's 1, so it takes twice the extra width.
    row->addWidget(view, 2);
}
