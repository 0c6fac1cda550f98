#include "eq/CurveView.h"

#include "eq/Callout.h"
#include "eq/EQCurveItem.h"
#include "eq/EQDefaults.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointSet.h"
#include "eq/EQPointView.h"
#include "eq/ShowPointView.h"
#include "platform/UiScale.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include <cmath>

using namespace QtCharts;

namespace {

struct GridLineDef
{
    double hz;
    const char* label; // null: no label
};

constexpr GridLineDef kGrid[] = {
    {20, "20"},     {30, "30"},     {40, "40"},    {50, "50"},    {60, nullptr},  {70, "70"},   {80, nullptr},
    {90, nullptr},  {100, "100"},   {200, "200"},  {300, nullptr}, {400, nullptr}, {500, "500"}, {600, nullptr},
    {700, nullptr}, {800, nullptr}, {900, nullptr}, {1000, "1K"},  {2000, "2K"},   {3000, "3K"}, {4000, nullptr},
    {5000, "5K"},   {6000, nullptr}, {7000, nullptr}, {8000, nullptr}, {9000, nullptr}, {10000, "10K"}, {22000, "22K"},
};
static_assert(sizeof(kGrid) / sizeof(kGrid[0]) == 28, "28 grid lines");

constexpr double kMinFreq = 20.0;
constexpr double kMaxFreq = 22000.0;
constexpr int kInitialRange = 20;
const QColor kBackground(60, 61, 66);
const QColor kCurveColour(152, 185, 194);
constexpr double kMaxCachedArea = 40000; // px^2
constexpr double kCurveZ = 4.5; // above the chart's grid and series, below its legend
// Height a gain label takes beyond its font's line: the chart's text margins and the
// space between labels, with room to spare (px).
constexpr double kGainLabelExtra = 6.0;

QPen gridPen(bool offset)
{
    QPen pen(Qt::gray);
    pen.setWidthF(0.5);
    pen.setStyle(Qt::DashLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    if (offset)
        pen.setDashOffset(2);
    return pen;
}

} // namespace

CurveView::CurveView(QWidget* parent)
    : QChartView(parent)
    , m_plotFreqs(makeEQPlotFrequencies(kEQPlotCount))
    , m_dB(size_t(kEQPlotCount), 0.0f)
{
}

CurveView::~CurveView()
{
    qDebug("~CurveView");
    // The handles point at the models; take them down first.
    for (EQPointView* view : m_pointViews)
        delete view;
    m_pointViews.clear();
}

void CurveView::clearPoints()
{
    for (EQPointView* view : m_pointViews) {
        if (view->scene())
            view->scene()->removeItem(view);
        delete view;
    }
    m_pointViews.clear();
    // Models kept elsewhere stay; they no longer drive this view.
    for (EQPointModel* model : m_modelPtrs)
        disconnect(model, nullptr, this, nullptr);
    m_modelPtrs.clear();
    m_ownPoints.reset();
    m_keptCore = nullptr;
}

void CurveView::setPoints(const std::vector<EQPointParams>& list, int eqFormat)
{
    clearPoints();
    m_ownPoints = std::make_unique<EQPointSet>(list, eqFormat);
    m_pointData = m_ownPoints->points();
    m_pointCount = m_ownPoints->count();
    m_modelPtrs = m_ownPoints->models();
    adoptModels();
}

void CurveView::showPoints(EQPointParams* points, const std::vector<EQPointModel*>& models, EQPlotCore* keptCore)
{
    clearPoints();
    m_pointData = models.empty() ? nullptr : points;
    m_pointCount = m_pointData ? int(models.size()) : 0;
    m_modelPtrs = models;
    if (keptCore && m_pointCount > 0) {
        m_keptCore = keptCore;
        m_core.reset();
    }
    adoptModels();
}

void CurveView::adoptModels()
{
    for (EQPointModel* model : m_modelPtrs)
        connect(model, &EQPointModel::valueChanged, this, &CurveView::updatePoint);
    if (m_core || m_versionSet)
        setEQVersion(m_eqVersion);
    if (m_pointCount == 0)
        m_core.reset();
    // A chart already built gets handles for the new list and its curve.
    if (m_chart) {
        createHandles();
        recomputeAll();
        refreshCurve();
        relayout();
    }
}

void CurveView::setEQVersion(int version)
{
    m_eqVersion = version;
    m_versionSet = true;
    if (m_keptCore) {
        // The owner's core stays; only the drawn curve follows it.
        if (m_active) {
            m_keptCore->sumCurve(m_dB.data());
            refreshCurve();
        }
        return;
    }
    if (m_pointCount == 0)
        return;
    std::unique_ptr<EQPlotCore> core =
        EQPlotCore::create(version, m_plotFreqs.data(), int(m_plotFreqs.size()), m_pointData, m_pointCount);
    if (core) {
        m_core = std::move(core);
        m_core->updateAll(nullptr, m_pointData, m_pointCount);
    }
    if (m_core && m_active) {
        m_core->sumCurve(m_dB.data());
        refreshCurve();
    }
}

void CurveView::setActive(bool active)
{
    const bool wasActive = m_active;
    m_active = active;
    if (active && !wasActive && !m_chart)
        buildChart();
}

void CurveView::updatePoint(int index)
{
    // The sections follow every change, shown or not: the coefficient groups send them.
    // A kept core is brought up to date by its owner before this runs.
    if (m_keptCore) {
        if (m_active)
            m_keptCore->sumCurve(m_dB.data());
    } else if (m_core && index >= 0 && index < m_pointCount) {
        m_core->updateSectionCounts(m_pointData);
        m_core->updatePoint(m_active ? m_dB.data() : nullptr, &m_pointData[index], index);
    }
    if (m_active && m_chart)
        refreshCurve();
    emit updateCurveView(index);
}

void CurveView::recomputeAll()
{
    if (m_keptCore) {
        m_keptCore->sumCurve(m_dB.data());
        return;
    }
    if (!m_core) {
        std::fill(m_dB.begin(), m_dB.end(), 0.0f); // no point: a flat curve
        return;
    }
    m_core->updateAll(m_dB.data(), m_pointData, m_pointCount);
}

void CurveView::buildChart()
{
    const double scale = uiScaleFactor();
    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setMinimumSize(480 * scale, 300 * scale);

    m_axisY = new QValueAxis();
    m_axisY->setLabelFormat(QStringLiteral("%i"));
    m_axisY->setRange(-kInitialRange, kInitialRange);
    m_axisY->setTickCount(11);
    m_axisY->setGridLinePen(gridPen(false));
    m_axisY->setLabelsBrush(Qt::white);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);

    m_axisX = new QLogValueAxis();
    m_axisX->setLabelFormat(QStringLiteral("%g"));
    m_axisX->setBase(10);
    m_axisX->setRange(kMinFreq, kMaxFreq);
    m_axisX->setGridLineVisible(false);
    m_axisX->setLabelsVisible(false);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);

    for (const GridLineDef& g : kGrid) {
        GridLine line;
        line.freq = g.hz;
        line.logFreq = std::log10(g.hz);
        line.series = new QLineSeries();
        line.series->append(g.hz, -kInitialRange);
        line.series->append(g.hz, kInitialRange);
        line.series->setPen(gridPen(true));
        m_chart->addSeries(line.series);
        line.series->attachAxis(m_axisX);
        line.series->attachAxis(m_axisY);
        if (g.label) {
            line.label = new QGraphicsSimpleTextItem(QString::fromLatin1(g.label), m_chart);
            line.label->setBrush(Qt::white);
        }
        m_gridLines.push_back(line);
    }
    // The view releases its default chart without deleting it.
    QChart* placeholder = chart();
    setChart(m_chart);
    delete placeholder;

    // The series holds the curve's points; a light item draws them (a chart series
    // re-strokes its outline on every change, far too slow while dragging).
    m_curve = new QLineSeries(this);
    m_curvePoints.resize(int(m_plotFreqs.size()));
    for (int i = 0; i < m_curvePoints.size(); ++i)
        m_curvePoints[i] = QPointF(m_plotFreqs[size_t(i)], 0);
    m_curve->replace(m_curvePoints);
    QPen curvePen(kCurveColour);
    curvePen.setWidthF(2.5);
    curvePen.setStyle(Qt::SolidLine);
    m_curve->setPen(curvePen);
    m_curveItem = new EQCurveItem(m_chart);
    m_curveItem->setPen(curvePen);
    m_curveItem->setZValue(kCurveZ);
    m_curveItem->setPoints(m_curvePoints);

    m_marker = new ShowPointView(m_chart, true);
    scene()->addItem(m_marker);
    m_chart->setPlotAreaBackgroundBrush(QBrush(kBackground));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setBackgroundBrush(QBrush(kBackground));

    m_callout = new Callout(m_chart);
    m_callout->hide();

    createHandles();
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { relayout(); });

    cacheStaticItems();
    recomputeAll();
    refreshCurve();
    relayout();
}

void CurveView::cacheStaticItems()
{
    // Background, grid, axes and labels change only with the layout or the range;
    // painted from a cache, a drag redraws little more than the curve and handles.
    std::vector<QGraphicsItem*> pending{m_chart};
    while (!pending.empty()) {
        QGraphicsItem* item = pending.back();
        pending.pop_back();
        if (item == m_curveItem || item == m_callout)
            continue;
        // Large items (the chart itself, its background and plot-area fills) are plain
        // fills or nothing at all: blending a full-size cache would cost more.
        const QRectF r = item->boundingRect();
        if (r.width() * r.height() <= kMaxCachedArea)
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        for (QGraphicsItem* child : item->childItems())
            pending.push_back(child);
    }
}

void CurveView::createHandles()
{
    for (size_t i = 0; i < m_modelPtrs.size(); ++i) {
        auto* view = new EQPointView(int(i), m_callout, m_chart, m_modelPtrs[i]);
        view->setAcceptHoverEvents(true);
        scene()->addItem(view);
        m_pointViews.push_back(view);
    }
}

void CurveView::setGainRange(int low, int high)
{
    if (!m_chart)
        return;
    m_axisY->setRange(low, high);
    for (GridLine& line : m_gridLines) {
        line.series->replace(0, line.freq, low);
        line.series->replace(1, line.freq, high);
    }
    relayout();
}

void CurveView::refreshCurve()
{
    if (!m_curve)
        return;
    double best = -9999.0;
    int bestIndex = -1;
    const int n = std::min(m_curvePoints.size(), int(m_dB.size()));
    QPointF* out = m_curvePoints.data();
    for (int i = 0; i < n; ++i) {
        const float v = m_dB[size_t(i)];
        out[i].setY(v);
        const float f = m_plotFreqs[size_t(i)];
        if (f >= kMinFreq && f <= kMaxFreq && v > best) {
            best = v;
            bestIndex = i;
        }
    }
    if (m_marker && bestIndex >= 0) {
        m_marker->setText(tr("higest gain %1").arg(QString::asprintf("%.2f", best)));
        m_marker->setPosition(m_plotFreqs[size_t(bestIndex)], best);
        m_maxGain = best;
    }
    m_curve->replace(m_curvePoints);
    m_curveItem->setPoints(m_curvePoints);
}

void CurveView::relayout()
{
    if (!m_chart)
        return;
    const QRectF plot = m_chart->plotArea();
    const double base = m_axisX->base();
    const double lb = std::log10(base);
    const double lmin = std::log10(m_axisX->min()) / lb;
    const double lmax = std::log10(m_axisX->max()) / lb;
    for (const GridLine& line : m_gridLines) {
        if (!line.label)
            continue;
        const double x = plot.left() + plot.width() * (line.logFreq / lb - lmin) / (lmax - lmin);
        line.label->setPos(x - line.label->boundingRect().width() / 2, plot.top() + plot.height() + 2);
    }
    m_curveItem->setFrame(plot, m_axisX->min(), m_axisX->max(), m_axisY->min(), m_axisY->max());
    keepGainLabelsReadable();
    for (EQPointView* view : m_pointViews)
        view->updatePosition();
    if (m_marker)
        m_marker->setPosition(m_marker->value().x(), m_marker->value().y());
}

void CurveView::keepGainLabelsReadable()
{
    // The chart draws a gain label only where it fits between its ticks ("..." else),
    // and a chart taller than its view is cut off: the view keeps the height in which
    // every tick shows its number, whatever room its dialog gives it.
    const QRectF plot = m_chart->plotArea();
    if (plot.height() <= 0)
        return;
    const double row = QFontMetricsF(m_axisY->labelsFont()).height() + kGainLabelExtra;
    const double around = m_chart->size().height() - plot.height();
    const int chartHeight = int(std::ceil(m_axisY->tickCount() * row + around));
    if (m_chart->minimumHeight() < chartHeight)
        m_chart->setMinimumHeight(chartHeight);
    const QSize frame(width() - viewport()->width(), height() - viewport()->height());
    const QSize need = m_chart->minimumSize().toSize() + frame;
    if (minimumWidth() < need.width() || minimumHeight() < need.height())
        setMinimumSize(minimumSize().expandedTo(need));
}

void CurveView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    relayout();
}
