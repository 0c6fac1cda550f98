#pragma once

#include <QGraphicsItem>
#include <QPointF>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
namespace QtCharts {
class QChart;
}

// The marker of the curve's highest gain: an arrow with its text above it.
class ShowPointView : public QGraphicsItem
{
public:
    ShowPointView(QtCharts::QChart* chart, bool pointsDown, QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // Places the middle of the arrow's bottom edge on (f, dB) of the chart.
    void setPosition(double f, double dB);
    QPointF value() const { return m_value; }

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QtCharts::QChart* m_chart = nullptr;
    QGraphicsSimpleTextItem* m_text = nullptr;
    QGraphicsPixmapItem* m_icon = nullptr;
    double m_iconWidth = 0;
    double m_iconHeight = 0;
    QPointF m_value;
};
