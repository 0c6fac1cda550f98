#pragma once

#include <QChartView>
#include <QtCharts/qchartglobal.h>
#include <QString>

#include <vector>

QT_CHARTS_BEGIN_NAMESPACE
class QAbstractSeries;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

class QGraphicsSimpleTextItem;

// The magnitude chart of the curve list: log frequency 20 Hz .. 22 kHz against dB, with a
// frequency grid of its own (the log axis draws only decades) and keys for the ranges.
class LineSeriesView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    explicit LineSeriesView(QWidget* parent = nullptr);

    // A new series with the points (freqs[i], levels[i]), in the colour the chart assigns.
    QtCharts::QLineSeries* addCurve(const float* freqs, const float* levels, int count);
    void bringToFront(QtCharts::QAbstractSeries* series);
    void removeCurve(QtCharts::QAbstractSeries* series);

    // The dB range of the visible curves, in whole steps, at least as wide as the
    // narrowest range; the default range when no curve is shown.
    void fitToCurves();
    void narrowRange();
    void widenRange();
    void updateLabels();

    QtCharts::QLogValueAxis* xAxis() const { return axisX; }
    QtCharts::QValueAxis* yAxis() const { return axisY; }

    struct GridLine
    {
        QtCharts::QLineSeries* series = nullptr;
        QGraphicsSimpleTextItem* label = nullptr; // null for unlabelled lines
        double frequency = 0;
        double logFrequency = 0;
    };
    const std::vector<GridLine>& grid() const { return gridLines; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resetRanges();
    void moveY(double dB);

    QtCharts::QLogValueAxis* axisX = nullptr;
    QtCharts::QValueAxis* axisY = nullptr;
    std::vector<GridLine> gridLines;
};
