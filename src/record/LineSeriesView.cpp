/*
 * Shows magnitude curves over a logarithmic frequency axis, with vertical lines at chosen
 * frequencies and text labels placed by hand below the plot. The constructor builds axes and grid
 * first; curves added later share both axes, and adding or removing one refits the dB range. Keys
 * and the wheel change the same axis ranges. Because the labels are plain scene items that no axis
 * moves, code that changes a range or the layout ends in updateLabels, which recomputes their
 * positions from the current axis and plot area. Grid lines are chart series too, so code walking
 * the chart's series must tell them from curves through gridLines.
 */
#include "record/LineSeriesView.h"

#include "platform/UiScale.h"

#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {

constexpr double kMinHz = 20;
constexpr double kMaxHz = 22000;
constexpr double kMinDb = -20;
constexpr double kMaxDb = 20;
constexpr double kRangeStepDb = 5;
constexpr double kNarrowestMinDb = -5; // narrowing stops at -5..5
// Checked before a widening step, not after, so a range whose top was moved to 98 still widens to
// 103.
constexpr double kWidestMaxDb = 100;
constexpr int kDegreesPerStep = 15;
constexpr int kLabelGapPx = 2;
const QColor kBackground(60, 61, 66);

struct GridMark
{
    int hz;
    const char* label; // null: line without a label
};

// The first and last marks sit on kMinHz and kMaxHz, so the unzoomed plot is bounded by labelled
// lines.
const GridMark kGridMarks[] = {
    {20, "20"},   {30, "30"},     {40, "40"},   {50, "50"},     {60, nullptr},  {70, "70"},
    {80, nullptr}, {90, nullptr}, {100, "100"}, {200, "200"},   {300, nullptr}, {400, nullptr},
    {500, "500"}, {600, nullptr}, {700, nullptr}, {800, nullptr}, {900, nullptr}, {1000, "1K"},
    {2000, "2K"}, {3000, "3K"},   {4000, nullptr}, {5000, "5K"}, {6000, nullptr}, {7000, nullptr},
    {8000, nullptr}, {9000, nullptr}, {10000, "10K"}, {22000, "22K"},
};

QPen dashedGray(qreal width)
{
    QPen pen(Qt::gray);
    pen.setWidthF(width);
    pen.setStyle(Qt::DashLine);
    return pen;
}

} // namespace

LineSeriesView::LineSeriesView(QWidget* parent)
    : QChartView(new QChart, parent) // owned by the view; setChart() would orphan a default chart
{
    QChart* c = chart();
    c->legend()->hide();
    const double scale = uiScaleFactor();
    c->setMinimumSize(480 * scale, 300 * scale);
    c->setBackgroundBrush(kBackground);
    c->setPlotAreaBackgroundBrush(kBackground);
    c->setPlotAreaBackgroundVisible(true);

    axisX = new QLogValueAxis;
    axisX->setBase(10);
    axisX->setRange(kMinHz, kMaxHz);
    axisX->setLabelFormat(QStringLiteral("%g"));
    axisX->setGridLineVisible(false);
    axisX->setMinorGridLineVisible(false);
    axisX->setLabelsVisible(false);
    c->addAxis(axisX, Qt::AlignBottom);

    axisY = new QValueAxis;
    axisY->setRange(kMinDb, kMaxDb);
    // Eleven ticks bound ten intervals, so the default -20..20 is marked every 4 dB.
    axisY->setTickCount(11);
    axisY->setLabelFormat(QStringLiteral("%i"));
    axisY->setLabelsColor(Qt::white);
    axisY->setGridLinePen(dashedGray(0.5));
    c->addAxis(axisY, Qt::AlignLeft);

    for (const GridMark& mark : kGridMarks) {
        GridLine line;
        line.frequency = mark.hz;
        // Cached in base 10; updateLabels divides by the logarithm of the axis base before using
        // it.
        line.logFrequency = std::log10(double(mark.hz));
        line.series = new QLineSeries;
        line.series->append(mark.hz, kMaxDb);
        line.series->append(mark.hz, kMinDb);
        c->addSeries(line.series);
        line.series->setPen(dashedGray(1));
        // Only the frequency axis: the line spans the plot whatever the dB range.
        line.series->attachAxis(axisX);
        if (mark.label) {
            // The chart is the label's parent item: it deletes the label, and label positions are
            // in chart coordinates, the same as plotArea.
            line.label = new QGraphicsSimpleTextItem(QString::fromLatin1(mark.label), c);
            line.label->setBrush(Qt::white);
        }
        gridLines.push_back(line);
    }
    setFocusPolicy(Qt::StrongFocus);
    // The plot area settles after layout passes and zooms; the labels follow it.
    connect(c, &QChart::plotAreaChanged, this, &LineSeriesView::updateLabels);
    connect(axisX, &QLogValueAxis::rangeChanged, this, &LineSeriesView::updateLabels);
    updateLabels();
}

QLineSeries* LineSeriesView::addCurve(const float* freqs, const float* levels, int count)
{
    auto* series = new QLineSeries;
    QVector<QPointF> points;
    points.reserve(count);
    // A null array leaves the loop at once, so the result is an empty series, not a null pointer.
    for (int i = 0; freqs && levels && i < count; ++i)
        points.append(QPointF(freqs[i], levels[i]));
    series->replace(points);
    // The chart takes ownership here. The axes can be attached only afterwards, since series and
    // axes must belong to the same chart.
    chart()->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // A new curve may lie far outside the range shown: the chart would look empty.
    fitToCurves();
    return series;
}

void LineSeriesView::fitToCurves()
{
    // Starting from an inverted infinite range lets the first finite level set both ends, and
    // leaves lo above hi when there was none.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (QAbstractSeries* s : chart()->series()) {
        auto* line = qobject_cast<QLineSeries*>(s);
        // Grid lines run from -20 to 20 dB; counting them would keep the fitted range from ever
        // being tighter than that.
        const bool isGrid = std::any_of(gridLines.begin(), gridLines.end(),
                                        [s](const GridLine& g) { return g.series == s; });
        if (!line || isGrid || !line->isVisible())
            continue;
        for (const QPointF& p : line->pointsVector()) {
            // An infinite or NaN level would spoil the limits or the rounding below, so such
            // points are left out.
            if (!std::isfinite(p.y()))
                continue;
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    if (lo > hi) {
        axisY->setRange(kMinDb, kMaxDb);
    } else {
        // Both ends move outward to multiples of 5, then a range under 10 dB grows equally on both
        // sides. Levels 1.2..3.4 become 0..5, which is 5 short; half of that rounds up to one
        // step, giving -5..10. A flat curve at 5 gives 0..10.
        lo = std::floor(lo / kRangeStepDb) * kRangeStepDb;
        hi = std::ceil(hi / kRangeStepDb) * kRangeStepDb;
        const double narrowest = -2 * kNarrowestMinDb;
        if (hi - lo < narrowest) {
            const double grow = std::ceil((narrowest - (hi - lo)) / 2 / kRangeStepDb) * kRangeStepDb;
            lo -= grow;
            hi += grow;
        }
        axisY->setRange(lo, hi);
    }
    updateLabels();
}

// Series added later are drawn on top, so the series is taken out and added again. Removal
// detaches it from its axes, which is why both are attached anew; the dB range stays as it is.
void LineSeriesView::bringToFront(QAbstractSeries* series)
{
    if (!series || series->chart() != chart())
        return;
    chart()->removeSeries(series);
    chart()->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
}

void LineSeriesView::removeCurve(QAbstractSeries* series)
{
    if (series && series->chart() == chart()) {
        // The chart gives up ownership on removal and nothing is deleted here, so the series then
        // belongs to the caller.
        chart()->removeSeries(series);
        fitToCurves();
    }
}

void LineSeriesView::narrowRange()
{
    // From the default range, three steps lead to -5..5, where the test stops further narrowing.
    if (axisY->min() < kNarrowestMinDb)
        axisY->setRange(axisY->min() + kRangeStepDb, axisY->max() - kRangeStepDb);
    updateLabels();
}

void LineSeriesView::widenRange()
{
    if (axisY->max() < kWidestMaxDb)
        axisY->setRange(axisY->min() - kRangeStepDb, axisY->max() + kRangeStepDb);
    updateLabels();
}

void LineSeriesView::resetRanges()
{
    axisY->setRange(kMinDb, kMaxDb);
    axisX->setRange(kMinHz, kMaxHz);
    updateLabels();
}

void LineSeriesView::moveY(double dB)
{
    axisY->setRange(axisY->min() + dB, axisY->max() + dB);
    updateLabels();
}

void LineSeriesView::updateLabels()
{
    const QRectF plot = chart()->plotArea();
    const double logBase = std::log10(axisX->base());
    const double lo = std::log10(axisX->min()) / logBase;
    const double hi = std::log10(axisX->max()) / logBase;
    // Written as a negation so that NaN limits also return here, before the division by hi - lo.
    if (!(hi > lo))
        return;
    for (const GridLine& line : gridLines) {
        if (!line.label)
            continue;
        const double l = line.logFrequency / logBase;
        // Linear interpolation between the logarithms of the axis limits. On 20..22000 Hz, 100 Hz
        // gives (2 - 1.301) / 3.041, about 0.23, so on a plot 600 pixels wide its line lies 138
        // pixels from the left edge.
        const double x = (l - lo) * plot.width() / (hi - lo) + plot.left();
        const QRectF box = line.label->boundingRect();
        line.label->setPos(x - box.width() / 2, plot.top() + plot.height() + kLabelGapPx);
        // A zoomed axis leaves some lines outside the plot; their labels go with them.
        line.label->setVisible(line.frequency >= axisX->min() && line.frequency <= axisX->max());
    }
}

void LineSeriesView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
        widenRange();
        break;
    case Qt::Key_Minus:
        narrowRange();
        break;
    case Qt::Key_R:
        resetRanges();
        break;
    case Qt::Key_Up:
        moveY(1);
        break;
    case Qt::Key_Down:
        moveY(-1);
        break;
    // Holding Control turns dragging into a rectangle zoom until keyReleaseEvent ends it.
    case Qt::Key_Control:
        setRubberBand(QChartView::RectangleRubberBand);
        break;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LineSeriesView::keyReleaseEvent(QKeyEvent* event)
{
    setRubberBand(QChartView::NoRubberBand);
    QChartView::keyReleaseEvent(event);
}

void LineSeriesView::wheelEvent(QWheelEvent* event)
{
    // Events carrying pixel deltas change nothing, yet are accepted below like the rest.
    if (event->pixelDelta().isNull() && !event->angleDelta().isNull()) {
        // angleDelta counts eighths of a degree: 120 is 15 degrees, one step, and narrows the
        // range; -240 widens it twice.
        const int steps = int(std::lround(event->angleDelta().y() / 8.0 / kDegreesPerStep));
        for (int i = 0; i < steps; ++i)
            narrowRange();
        for (int i = 0; i < -steps; ++i)
            widenRange();
    }
    event->accept();
}

void LineSeriesView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class applies the rubber band zoom here, so the labels must be placed after it.
    QChartView::mouseReleaseEvent(event);
    updateLabels();
}

void LineSeriesView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    updateLabels();
}
