#pragma once

#include "eq/wdrc/WdrcCurveRules.h"
#include "values/CurvePointsHolder.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

class QTableWidget;

namespace ui {

class CurveView;
class WdrcConfigViewCellEditor;

// Edits the static input/output curve of a wide-dynamic-range compressor: the chart
// with its handles above a table of the segments (threshold, gain, type, ratio).
// The chart and the table are built on first activation; the curve rules live in
// WdrcCurveRules. The owner hears user changes through the two callback lists.
class WdrcConfigView : public QWidget, public CurvePointsHolder
{
    Q_OBJECT
public:
    WdrcConfigView(int xMin, int xMax, int yMin, int yMax, int maxPoints, int tickCount, QWidget* parent = nullptr);
    ~WdrcConfigView() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    std::vector<QPointF> points() const override { return m_points; }
    // Replaces the points without any callback. Fewer than two points cannot form a
    // curve: the view's initial points take their place.
    void setPoints(const std::vector<QPointF>& points) override;

    // Called on every change the user makes, and when an edit is complete.
    std::vector<std::function<void()>> changeCallbacks;
    std::vector<std::function<void()>> editFinishedCallbacks;

    CurveView* curveView() const { return m_curveView; }
    QTableWidget* table() const { return m_table; }
    int maxPoints() const { return m_maxPoints; }
    const wdrc::Bounds& bounds() const { return m_bounds; }

    // Used by the table's editors.
    void setPointValue(int index, double x, double y);
    void applyRatioEdit(int row, const QString& text, const std::vector<QPointF>& pointsAtOpen);
    void setEditing(int row, int column);
    void notifyEditFinished();

public slots:
    void on_pointItemRemove(int index);

private:
    void buildEditor();
    QPointF constrainPoint(QPointF p, int index);
    void updateSeriesData(const std::vector<QPointF>& shown, std::vector<double>& xs, std::vector<double>& ys);
    void addPointOnCurve(QPointF p);
    void updateSegmentTable();
    void setCell(int row, int column, const QString& text);
    void showPoints();
    void notifyChanged();

    CurveView* m_curveView = nullptr;
    int m_xMin = 0;
    int m_xMax = 0;
    int m_yMin = 0;
    int m_yMax = 0;
    bool m_active = false;
    wdrc::Bounds m_bounds;
    std::vector<double> m_xGrid;
    std::vector<QPointF> m_points;
    QTableWidget* m_table = nullptr;
    WdrcConfigViewCellEditor* m_cellEditor = nullptr;
    int m_maxPoints = 0;
    bool m_editing = false;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_tickCount = 0;

    friend class WdrcConfigViewCellEditor;
};

} // namespace ui
