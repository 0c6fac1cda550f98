#pragma once

#include <QColor>
#include <QPointF>
#include <QtCharts/QChartView>

#include <functional>
#include <utility>
#include <vector>

class QGraphicsSimpleTextItem;

namespace QtCharts {
class QChart;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

namespace ui {

class PointItem;

// A square line chart of a WDRC curve with one draggable handle per point and a
// number label per segment. It knows no curve rules: its owner constrains moves,
// refreshes the series data, hears the end of an edit and adds points.
class CurveView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    using ConstrainHandler = std::function<QPointF(QPointF, int)>;
    using PointsChangedHandler =
        std::function<void(const std::vector<QPointF>&, std::vector<double>& xs, std::vector<double>& ys)>;
    using EditFinishedHandler = std::function<void()>;
    using CurveDoubleClickHandler = std::function<void(QPointF)>;

    CurveView(const std::vector<double>& xGrid, ConstrainHandler constrainHandler,
              PointsChangedHandler pointsChangedHandler, EditFinishedHandler editFinishedHandler,
              CurveDoubleClickHandler curveDoubleClickHandler, QColor lineColour, std::pair<double, double> xRange,
              std::pair<double, double> yRange, int xTicks, int yTicks, QWidget* parent = nullptr);
    ~CurveView() override;

    // Deletes every handle and makes one per point, then refreshes through the owner.
    void setPoints(const std::vector<QPointF>& points);
    std::vector<QPointF> points() const;
    // Sets one handle's point and moves it there; nothing else.
    void movePointItem(int index, double x, double y);
    void setSegmentLabels(const std::vector<QPointF>& positions, const QStringList& texts);

    // Moves the handle at index as a drag or the point dialog would, unless the
    // handles were rebuilt since generation was read (the dialog outlives them).
    void moveHandleToValue(int index, QPointF value, int generation);
    // Grows with every rebuild of the handles.
    int handleGeneration() const { return m_generation; }

    std::pair<double, double> xRange() const { return m_xRange; }
    std::pair<double, double> yRange() const { return m_yRange; }
    const std::vector<PointItem*>& pointItems() const { return m_pointItems; }
    QtCharts::QLineSeries* series() const { return m_series; }
    EditFinishedHandler editFinishedHandler() const { return m_editFinishedHandler; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

signals:
    void valueChanged();
    void removePoint(int index);

public slots:
    void pointUpdated(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redrawSeries();
    void reposition();

    std::vector<PointItem*> m_pointItems;
    std::vector<QGraphicsSimpleTextItem*> m_labelItems;
    int m_labelCount = 0;
    std::vector<QPointF> m_labelPositions;
    std::vector<double> m_ys;
    std::vector<double> m_xs;
    ConstrainHandler m_constrainHandler;
    PointsChangedHandler m_pointsChangedHandler;
    EditFinishedHandler m_editFinishedHandler;
    CurveDoubleClickHandler m_curveDoubleClickHandler;
    std::pair<double, double> m_xRange;
    std::pair<double, double> m_yRange;
    QtCharts::QChart* m_chart = nullptr;
    QtCharts::QValueAxis* m_axisX = nullptr;
    QtCharts::QValueAxis* m_axisY = nullptr;
    QtCharts::QLineSeries* m_series = nullptr;
    int m_generation = 0;
};

} // namespace ui
