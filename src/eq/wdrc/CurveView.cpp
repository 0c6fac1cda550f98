/*
 * Draws a curve with draggable handles and segment labels, and leaves its shape to handlers passed
 * in by the owner. A move runs from a PointItem through the constrain handler to pointUpdated,
 * which lets the owner rewrite m_xs and m_ys and then redraws the line from them. Handles and
 * labels are scene items placed in pixels, not chart series, so reposition has to map them again
 * whenever the plot area changes. setPoints replaces all handles and raises m_generation, by which
 * a late caller can tell that its index is stale.
 */
#include "eq/wdrc/CurveView.h"

#include "eq/wdrc/PointItem.h"

#include <QBrush>
#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace ui {

namespace {

constexpr qreal kLineWidth = 2.5;
constexpr qreal kHandleZ = 20; // above the series and the axes
const QColor kChartBackground(60, 61, 66);
const QColor kLabelColour(255, 0, 0);

// The tick count includes both ends: 0 to 100 with 11 ticks puts a grid line at every 10. The
// caller's addAxis hands the axis to the chart, which then owns it.
QtCharts::QValueAxis* makeAxis(const QPen& gridPen, double minimum, double maximum, int ticks)
{
    auto* axis = new QtCharts::QValueAxis;
    axis->setGridLinePen(gridPen);
    axis->setLabelFormat(QStringLiteral("%i"));
    axis->setRange(minimum, maximum);
    axis->setLabelsColor(Qt::white);
    axis->setTickCount(ticks);
    return axis;
}

} // namespace

CurveView::CurveView(const std::vector<double>& xGrid, ConstrainHandler constrainHandler,
                     PointsChangedHandler pointsChangedHandler, EditFinishedHandler editFinishedHandler,
                     CurveDoubleClickHandler curveDoubleClickHandler, QColor lineColour,
                     std::pair<double, double> xRange, std::pair<double, double> yRange, int xTicks, int yTicks,
                     QWidget* parent)
    // Built on its own chart: a replaced default chart would be released, not deleted.
    : QChartView(new QtCharts::QChart, parent), m_constrainHandler(std::move(constrainHandler)),
      m_pointsChangedHandler(std::move(pointsChangedHandler)), m_editFinishedHandler(std::move(editFinishedHandler)),
      m_curveDoubleClickHandler(std::move(curveDoubleClickHandler)), m_xRange(xRange), m_yRange(yRange)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_chart = chart();
    QPen gridPen(Qt::gray, 1, Qt::DotLine);
    // The axis spans the grid from its first to its last value; an empty grid has no ends to read,
    // so the given range stands in.
    const double gridFirst = xGrid.empty() ? xRange.first : xGrid.front();
    const double gridLast = xGrid.empty() ? xRange.second : xGrid.back();
    m_axisX = makeAxis(gridPen, gridFirst, gridLast, xTicks);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_axisY = makeAxis(gridPen, yRange.first, yRange.second, yTicks);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);

    // A flat line at 0 over the grid is only the starting content; the first pointUpdated lets the
    // owner replace it, with another number of points if it likes.
    m_series = new QtCharts::QLineSeries;
    for (double x : xGrid)
        m_series->append(x, 0);
    m_xs = xGrid;
    m_ys.assign(xGrid.size(), 0.0);
    m_chart->addSeries(m_series);
    QPen linePen(lineColour);
    linePen.setWidthF(kLineWidth);
    m_series->setPen(linePen);
    // An axis can be attached only once it and the series are both in the chart. Without the
    // attachment, mapping through the series would not follow these ranges.
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);

    m_chart->setPlotAreaBackgroundBrush(QBrush(kChartBackground));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setBackgroundBrush(QBrush(kChartBackground));
    m_chart->setBackgroundRoundness(0);
    m_chart->setMargins(QMargins(0, 10, 0, 0));
    m_chart->legend()->hide();

    connect(m_series, &QtCharts::QXYSeries::doubleClicked, this, [this](const QPointF& point) {
        qDebug() << "point: " << point;
        if (m_curveDoubleClickHandler)
            m_curveDoubleClickHandler(point);
    });
    // The plot area settles after the chart's own layout pass, later than resizeEvent.
    connect(m_chart, &QtCharts::QChart::plotAreaChanged, this, [this] { reposition(); });
}

CurveView::~CurveView()
{
    // The chart goes after this class's members: it must not call back.
    disconnect(m_chart, nullptr, this, nullptr);
    disconnect(m_series, nullptr, this, nullptr);
    // The handles keep a pointer to this view; take them off before the scene goes.
    for (PointItem* item : m_pointItems) {
        scene()->removeItem(item);
        delete item;
    }
    m_pointItems.clear();
}

void CurveView::setPoints(const std::vector<QPointF>& points)
{
    // Raised before the old handles are deleted, so that an index read earlier no longer passes
    // moveHandleToValue.
    ++m_generation;
    for (PointItem* item : m_pointItems) {
        scene()->removeItem(item);
        delete item;
    }
    m_pointItems.clear();
    for (int i = 0; i < int(points.size()); ++i) {
        auto* item = new PointItem(i, points[size_t(i)], this, m_constrainHandler);
        item->setZValue(kHandleZ);
        scene()->addItem(item);
        m_pointItems.push_back(item);
    }
    // Placement waits until the handles are in the scene and the list is complete.
    for (PointItem* item : m_pointItems)
        item->placeAtPoint();
    // Runs for an empty list too, so the line and the labels follow the new state.
    pointUpdated(0);
}

std::vector<QPointF> CurveView::points() const
{
    std::vector<QPointF> out;
    out.reserve(m_pointItems.size());
    for (const PointItem* item : m_pointItems)
        out.push_back(item->point());
    return out;
}

// Does not refresh the line: the owner calls this for neighbours while a move is still being
// constrained, and one pointUpdated at the end of the move covers them all. An index without a
// handle is ignored.
void CurveView::movePointItem(int index, double x, double y)
{
    if (index < 0 || index >= int(m_pointItems.size()))
        return;
    PointItem* item = m_pointItems[size_t(index)];
    item->setPoint(QPointF(x, y));
    item->placeAtPoint();
}

void CurveView::setSegmentLabels(const std::vector<QPointF>& positions, const QStringList& texts)
{
    const int count = int(positions.size());
    // Labels are reused and never deleted here. Going from 3 segments to 2 keeps 3 items, hides
    // the third and sets m_labelCount to 2, so reposition leaves the hidden one alone.
    while (int(m_labelItems.size()) < count) {
        auto* label = new QGraphicsSimpleTextItem;
        label->setBrush(QBrush(kLabelColour));
        label->setZValue(kHandleZ);
        scene()->addItem(label);
        m_labelItems.push_back(label);
    }
    m_labelCount = count;
    m_labelPositions = positions;
    for (int i = 0; i < int(m_labelItems.size()); ++i) {
        QGraphicsSimpleTextItem* label = m_labelItems[size_t(i)];
        if (i < count) {
            // Missing texts leave the label blank instead of reading past the list.
            label->setText(i < texts.size() ? texts[i] : QString());
            label->setPos(m_chart->mapToPosition(positions[size_t(i)], m_series));
            label->show();
        } else {
            label->hide();
        }
    }
}

void CurveView::moveHandleToValue(int index, QPointF value, int generation)
{
    // The range check alone is not enough: after a rebuild, index 1 may exist but belong to a
    // different point.
    if (generation != m_generation || index < 0 || index >= int(m_pointItems.size()))
        return;
    m_pointItems[size_t(index)]->moveToValue(value);
}

// The index is ignored, since moving one point may shift others; the owner gets the whole list and
// edits the line data in place.
void CurveView::pointUpdated(int)
{
    const std::vector<QPointF> list = points();
    if (m_pointsChangedHandler)
        m_pointsChangedHandler(list, m_xs, m_ys);
    redrawSeries();
}

void CurveView::redrawSeries()
{
    QVector<QPointF> data;
    // The handler may leave the two lists unequal in length; only complete pairs are drawn.
    const size_t n = std::min(m_xs.size(), m_ys.size());
    data.reserve(int(n));
    for (size_t i = 0; i < n; ++i)
        data.append(QPointF(m_xs[i], m_ys[i]));
    // One replace updates the chart once, where single appends would update it for every point.
    m_series->replace(data);
    emit valueChanged();
}

void CurveView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    reposition();
}

// Moves items only; values stay as they are, so no handler runs and a resize does not count as an
// edit.
void CurveView::reposition()
{
    for (PointItem* item : m_pointItems)
        item->placeAtPoint();
    for (int i = 0; i < m_labelCount && i < int(m_labelItems.size()); ++i)
        m_labelItems[size_t(i)]->setPos(m_chart->mapToPosition(m_labelPositions[size_t(i)], m_series));
}

} // namespace ui
