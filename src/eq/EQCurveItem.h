#pragma once

#include <QGraphicsItem>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

// Draws the EQ response as one polyline through every point of the plot grid, in the
// chart's plot area. It maps the points itself (log x, linear y) instead of going
// through a chart series: a series re-strokes its whole outline on every change,
// which is too slow for a curve redrawn on every mouse move of a drag.
class EQCurveItem : public QGraphicsItem
{
public:
    explicit EQCurveItem(QGraphicsItem* parent = nullptr);

    void setPen(const QPen& pen) { m_pen = pen; update(); }
    const QPen& pen() const { return m_pen; }
    // The plot area (parent coordinates) and the axis ranges the points map into.
    void setFrame(const QRectF& plotArea, double minX, double maxX, double minY, double maxY);
    // x in Hz (> 0), y in dB.
    void setPoints(const QVector<QPointF>& points);
    // The pixel position of a value, as drawn.
    QPointF map(QPointF value) const;
    const QPolygonF& polyline() const { return m_polyline; }

    QRectF boundingRect() const override { return m_plot; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void remapX();
    void remapY();

    QPen m_pen;
    QRectF m_plot;
    double m_logMinX = 0;
    double m_logMaxX = 1;
    double m_minY = -1;
    double m_maxY = 1;
    QVector<QPointF> m_values;
    QPolygonF m_polyline;
};
