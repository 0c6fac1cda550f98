#pragma once

#include "eq/EQPointParams.h"

#include <QVector>
#include <QPointF>
#include <QtCharts/QChartView>

#include <memory>
#include <vector>

class Callout;
class EQCurveItem;
class EQPlotCore;
class EQPointModel;
class EQPointSet;
class EQPointView;
class QGraphicsSimpleTextItem;
class ShowPointView;
namespace QtCharts {
class QChart;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;
}

// The frequency response of one EQ point list on a log axis (20 Hz .. 22 kHz), with a
// draggable handle per point, a value balloon and the highest-gain marker. It owns the
// point array and the point models (or shows ones kept elsewhere) and the plot core (or
// uses the one their owner keeps). The chart items are built on the
// first setActive(true); until then point changes keep the core's sections current
// (the coefficient groups serialise them) but nothing is drawn.
class CurveView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    struct GridLine
    {
        QtCharts::QLineSeries* series = nullptr;
        QGraphicsSimpleTextItem* label = nullptr;
        double freq = 0;
        double logFreq = 0;
    };

    explicit CurveView(QWidget* parent = nullptr);
    ~CurveView() override;

    // Replaces the points and their models (each initial value passes the model's
    // rules); rebuilds the core when a version was set.
    void setPoints(const std::vector<EQPointParams>& list, int eqFormat);
    // Shows points and their models kept elsewhere (models[i] edits points[i]); both
    // must outlive the view. For a chart made only when its editor first opens. A core
    // given with them is their owner's, kept current by it ahead of this view (see
    // EQPointSet::keepCore): the view only sums it and keeps it whatever the version.
    void showPoints(EQPointParams* points, const std::vector<EQPointModel*>& models,
                    EQPlotCore* keptCore = nullptr);
    // Versions 0..4 choose the core's coefficient variant; others keep the core.
    void setEQVersion(int version);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setGainRange(int low, int high);
    void refreshCurve();
    void relayout();

    const std::vector<EQPointModel*>& models() const { return m_modelPtrs; }
    const std::vector<EQPointView*>& pointViews() const { return m_pointViews; }
    EQPlotCore* core() const { return m_keptCore ? m_keptCore : m_core.get(); }
    EQPointParams* points() { return m_pointData; }
    int pointCount() const { return m_pointCount; }
    double maxGain() const { return m_maxGain; }
    int eqVersion() const { return m_eqVersion; }
    const std::vector<float>& plotFreqs() const { return m_plotFreqs; }
    const std::vector<float>& dB() const { return m_dB; }

    QtCharts::QChart* chartItem() const { return m_chart; }
    QtCharts::QValueAxis* axisY() const { return m_axisY; }
    QtCharts::QLogValueAxis* axisX() const { return m_axisX; }
    // The curve's 4000 points (drawn by curveItem(), not by the chart).
    QtCharts::QLineSeries* curveSeries() const { return m_curve; }
    EQCurveItem* curveItem() const { return m_curveItem; }
    Callout* callout() const { return m_callout; }
    ShowPointView* marker() const { return m_marker; }
    const std::vector<GridLine>& gridLines() const { return m_gridLines; }

signals:
    void updateCurveView(int index);

public slots:
    void updatePoint(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildChart();
    void cacheStaticItems();
    void createHandles();
    void clearPoints();
    void adoptModels();
    void recomputeAll();
    void keepGainLabelsReadable();

    QtCharts::QChart* m_chart = nullptr;
    QtCharts::QLogValueAxis* m_axisX = nullptr;
    QtCharts::QValueAxis* m_axisY = nullptr;
    Callout* m_callout = nullptr;
    QtCharts::QLineSeries* m_curve = nullptr;
    EQCurveItem* m_curveItem = nullptr;
    std::vector<GridLine> m_gridLines;
    std::vector<EQPointView*> m_pointViews;
    std::unique_ptr<EQPointSet> m_ownPoints; // setPoints
    std::vector<EQPointModel*> m_modelPtrs;
    ShowPointView* m_marker = nullptr;
    EQPointParams* m_pointData = nullptr;   // the points shown: own or kept elsewhere
    int m_pointCount = 0;
    std::vector<float> m_plotFreqs;
    std::vector<float> m_dB;
    QVector<QPointF> m_curvePoints;
    std::unique_ptr<EQPlotCore> m_core;
    EQPlotCore* m_keptCore = nullptr;       // the points' owner's, instead of m_core
    double m_maxGain = 0;
    int m_eqVersion = 0;
    bool m_versionSet = false;
    bool m_active = false;
};
