/*
 * Holds the point list of a curve and keeps a chart, a segment table and listeners in step with
 * it. m_points is the one source: drags and typed values pass through constrainPoint, while
 * adding, removing and ratio edits change the list and then rebuild the handles with showPoints.
 * Either way CurveView calls back into updateSeriesData, which fills the line and has
 * updateSegmentTable rewrite cells and labels. The widgets are built on first activation, so until
 * then the methods work on the list alone. changeCallbacks report changed points,
 * editFinishedCallbacks a completed edit.
 */
#include "eq/wdrc/WdrcConfigView.h"

#include "eq/wdrc/CurveView.h"
#include "eq/wdrc/WdrcConfigViewCellEditor.h"
#include "platform/UiScale.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

constexpr int kChartSize = 400;     // px, before scaling
constexpr int kTableHeight = 100;   // px
constexpr int kViewWidth = 550;     // px
constexpr int kViewHeight = 450;    // px
constexpr int kColumns = 4;
const QColor kLineColour(0, 0, 255);

// Rounds down: 450 at a factor of 1.25 gives 562.
int scaled(int px)
{
    return int(px * uiScaleFactor());
}

void callAll(const std::vector<std::function<void()>>& callbacks)
{
    // A callback may append to the list it is called from.
    for (size_t i = 0; i < callbacks.size(); ++i) {
        // Calling an empty std::function throws, so empty entries are skipped.
        if (callbacks[i])
            callbacks[i]();
    }
}

} // namespace

WdrcConfigView::WdrcConfigView(int xMin, int xMax, int yMin, int yMax, int maxPoints, int tickCount,
                               QWidget* parent)
    : QWidget(parent), m_xMin(xMin), m_xMax(xMax), m_yMin(yMin), m_yMax(yMax),
      m_bounds{double(xMin), double(xMax), double(yMin), double(yMax)}, m_maxPoints(maxPoints),
      m_tickCount(tickCount)
{
    // One grid value per whole unit, both ends included: 0 to 100 gives 101.
    for (int x = xMin; x <= xMax; ++x)
        m_xGrid.push_back(x);
    m_points = wdrc::initialPoints(xMin, xMax, yMin, yMax);
    // The layout installs itself on this widget; buildEditor fills it later through layout().
    new QVBoxLayout(this);
}

WdrcConfigView::~WdrcConfigView()
{
    // The children go after this view's members: nothing of theirs may call back.
    if (m_cellEditor)
        disconnect(m_cellEditor, nullptr, this, nullptr);
    if (m_curveView)
        disconnect(m_curveView, nullptr, this, nullptr);
}

void WdrcConfigView::setActive(bool active)
{
    m_active = active;
    // The table doubles as the sign that the editor exists, so it is built once and kept when the
    // view is deactivated.
    if (m_active && !m_table)
        buildEditor();
}

void WdrcConfigView::setPoints(const std::vector<QPointF>& points)
{
    // A curve needs two points to have a segment; a shorter list is replaced by the starting
    // curve. No callbacks run, so loading points does not look like a user's change.
    m_points = points.size() < 2 ? wdrc::initialPoints(m_xMin, m_xMax, m_yMin, m_yMax) : points;
    if (m_active)
        showPoints();
}

void WdrcConfigView::showPoints()
{
    if (!m_curveView)
        return;
    // At most the editor's number of points gets a handle; the rest stay in the list.
    const size_t shown = std::min(m_points.size(), size_t(std::max(m_maxPoints, 0)));
    m_curveView->setPoints(std::vector<QPointF>(m_points.begin(), m_points.begin() + long(shown)));
}

void WdrcConfigView::buildEditor()
{
    m_curveView = new CurveView(
        m_xGrid, [this](QPointF p, int index) { return constrainPoint(p, index); },
        [this](const std::vector<QPointF>& shown, std::vector<double>& xs, std::vector<double>& ys) {
            updateSeriesData(shown, xs, ys);
        },
        [this] { notifyEditFinished(); }, [this](QPointF p) { addPointOnCurve(p); }, kLineColour,
        {m_bounds.xMin, m_bounds.xMax}, {m_bounds.yMin, m_bounds.yMax}, m_tickCount, m_tickCount);
    // A handle asks for its own removal from inside its event handler; the rebuild
    // that deletes it has to wait until that handler has returned.
    connect(m_curveView, &CurveView::removePoint, this, &WdrcConfigView::on_pointItemRemove, Qt::QueuedConnection);

    m_cellEditor = new WdrcConfigViewCellEditor(this);
    connect(m_cellEditor, &QAbstractItemDelegate::closeEditor, this, [this] {
        // m_editing is cleared before the refresh, otherwise setCell would still skip the cell
        // just edited; closing is raised only while the refresh runs.
        m_cellEditor->closing = true;
        m_editing = false;
        updateSegmentTable();
        m_cellEditor->closing = false;
    });

    // n points make n - 1 segments, so a limit of 8 points needs 7 rows.
    const int rows = std::max(m_maxPoints - 1, 0);
    m_table = new QTableWidget(rows, kColumns);
    m_table->setHorizontalHeaderLabels({tr("Threshold"), tr("Gain"), tr("Type"), tr("Ratio")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSortingEnabled(false);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_table->setItemDelegate(m_cellEditor);
    // Every cell gets its item here, because setCell passes over cells without one.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            m_table->setItem(r, c, new QTableWidgetItem(QStringLiteral("-")));
    }

    // Chart and table are created without a parent; the splitter takes them over, and the layout
    // then gives the splitter to this view.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_curveView);
    splitter->addWidget(m_table);
    // Comes after the table is set up, since the refresh it starts also fills the rows.
    showPoints();
    m_curveView->resize(scaled(kChartSize), scaled(kChartSize));
    splitter->setSizes({scaled(kChartSize), scaled(kTableHeight)});
    resize(scaled(kViewWidth), scaled(kViewHeight));
    layout()->addWidget(splitter);
}

// Called for every step of a drag. Neighbours pushed along by the rule get their handles moved
// here; the handle at index is placed by the caller from the result. The change callbacks run
// before the line is redrawn, so they should read the points, not the chart.
QPointF WdrcConfigView::constrainPoint(QPointF p, int index)
{
    std::vector<int> moved;
    const QPointF result = wdrc::constrainPoint(m_points, m_bounds, p, index, &moved);
    if (m_curveView) {
        for (int j : moved)
            m_curveView->movePointItem(j, m_points[size_t(j)].x(), m_points[size_t(j)].y());
    }
    notifyChanged();
    return result;
}

void WdrcConfigView::updateSeriesData(const std::vector<QPointF>&, std::vector<double>& xs, std::vector<double>& ys)
{
    // The line shows the whole curve, points without a handle included.
    xs.resize(m_points.size());
    ys.resize(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        xs[i] = m_points[i].x();
        ys[i] = m_points[i].y();
    }
    updateSegmentTable();
}

void WdrcConfigView::addPointOnCurve(QPointF p)
{
    // A refused point changes nothing and notifies nobody.
    if (!wdrc::insertPoint(m_points, m_maxPoints, p))
        return;
    if (m_active)
        showPoints();
    notifyChanged();
    notifyEditFinished();
}

void WdrcConfigView::on_pointItemRemove(int index)
{
    // Arrives through the queued connection, after the handle's own event handler has returned. If
    // the rule refuses, the handles stay as they are.
    if (!wdrc::removePoint(m_points, index))
        return;
    if (m_active)
        showPoints();
    notifyChanged();
}

void WdrcConfigView::setPointValue(int index, double x, double y)
{
    if (index < 0 || index >= int(m_points.size()))
        return;
    const QPointF wanted(x, y);
    // Setting the present value again stops here, without callbacks. QPointF compares
    // approximately, so a tiny rounding difference counts as equal.
    if (m_points[size_t(index)] == wanted)
        return;
    m_points[size_t(index)] = wanted;
    // Takes the same route as a drag: constrain, place the handle, refresh the line. Only the
    // change callbacks run, not those for a finished edit.
    const QPointF p = constrainPoint(wanted, index);
    if (m_active && m_curveView) {
        m_curveView->movePointItem(index, p.x(), p.y());
        m_curveView->pointUpdated(index);
    }
}

void WdrcConfigView::applyRatioEdit(int row, const QString& text, const std::vector<QPointF>& pointsAtOpen)
{
    // Starts from the points as they were when the editor opened, so trying several ratios in a
    // row does not add up. The rule works on a copy, and a text it rejects leaves m_points
    // untouched.
    std::vector<QPointF> next = pointsAtOpen;
    if (!wdrc::applyRatio(next, m_bounds, row, text))
        return;
    // Cleared first so that the refresh below also reaches the edited cell.
    m_editing = false;
    m_points = next;
    updateSegmentTable();
    if (m_active)
        showPoints();
    notifyChanged();
    notifyEditFinished();
}

// Marks the cell that setCell must leave alone until the editor closes or a ratio is applied.
void WdrcConfigView::setEditing(int row, int column)
{
    m_editing = true;
    m_editRow = row;
    m_editColumn = column;
}

void WdrcConfigView::notifyEditFinished()
{
    callAll(editFinishedCallbacks);
}

void WdrcConfigView::notifyChanged()
{
    callAll(changeCallbacks);
}

void WdrcConfigView::setCell(int row, int column, const QString& text)
{
    // Writing to the item would make the table reload its open editor and overwrite what is being
    // typed.
    if (m_editing && row == m_editRow && column == m_editColumn)
        return;
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item)
        return;
    // A closed editor leaves a number in its cell, which compares equal to its text.
    if (item->data(Qt::DisplayRole).userType() != QMetaType::QString)
        item->setData(Qt::DisplayRole, QVariant());
    item->setText(text);
}

void WdrcConfigView::updateSegmentTable()
{
    const std::vector<wdrc::Segment> segs = wdrc::segments(m_points);
    std::vector<QPointF> positions;
    QStringList texts;
    // Three points give two segments: rows 0 and 1 are filled and the rest show a dash. A segment
    // beyond the last row still gets its label in the chart.
    for (int i = 0; i < int(segs.size()); ++i) {
        const wdrc::Segment& s = segs[size_t(i)];
        positions.push_back(s.labelPosition);
        texts << s.label;
        if (m_table && i < m_table->rowCount()) {
            setCell(i, 0, wdrc::thresholdText(s));
            setCell(i, 1, wdrc::gainText(s));
            setCell(i, 2, wdrc::typeText(s.type));
            setCell(i, 3, wdrc::ratioText(s));
        }
    }
    if (m_table) {
        // An empty list would start at row -1, hence the lower bound of 0.
        for (int r = std::max(int(m_points.size()) - 1, 0); r < m_table->rowCount(); ++r) {
            for (int c = 0; c < kColumns; ++c)
                setCell(r, c, QStringLiteral("-"));
        }
    }
    if (m_curveView)
        m_curveView->setSegmentLabels(positions, texts);
}

} // namespace ui
