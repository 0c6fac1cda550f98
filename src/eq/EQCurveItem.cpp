/*
 * Turns frequency and gain pairs into a cached pixel polyline and paints it clipped to the plot
 * area. A new frame or new points refresh that cache, so painting takes no logarithms. The x pass
 * also sizes the polyline, so it has to run before the y pass when the number of points changes.
 */
#include "eq/EQCurveItem.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

EQCurveItem::EQCurveItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void EQCurveItem::setFrame(const QRectF& plotArea, double minX, double maxX, double minY, double maxY)
{
    // A range with no logarithm or no extent is ignored and the former mapping stays, which keeps
    // the divisors in the remap steps above zero.
    if (minX <= 0 || maxX <= minX || maxY <= minY)
        return;
    // Has to precede the change of m_plot, because boundingRect() returns that rectangle.
    prepareGeometryChange();
    m_plot = plotArea;
    m_logMinX = std::log10(minX);
    m_logMaxX = std::log10(maxX);
    m_minY = minY;
    m_maxY = maxY;
    remapX();
    remapY();
    update();
}

void EQCurveItem::setPoints(const QVector<QPointF>& points)
{
    // An equal count is taken to mean the same frequencies, so a drag recomputes y only. Other
    // frequencies at the same count need a setFrame() call to move x.
    const bool sameX = points.size() == m_values.size();
    m_values = points;
    if (!sameX)
        remapX();
    remapY();
    update();
}

QPointF EQCurveItem::map(QPointF value) const
{
    const double x = m_plot.left() + m_plot.width() * (std::log10(value.x()) - m_logMinX) / (m_logMaxX - m_logMinX);
    const double y = m_plot.top() + m_plot.height() * (m_maxY - value.y()) / (m_maxY - m_minY);
    return QPointF(x, y);
}

void EQCurveItem::remapX()
{
    m_polyline.resize(m_values.size());
    const double scale = m_plot.width() / (m_logMaxX - m_logMinX);
    for (int i = 0; i < m_values.size(); ++i)
        m_polyline[i].setX(m_plot.left() + scale * (std::log10(m_values[i].x()) - m_logMinX));
}

void EQCurveItem::remapY()
{
    const double scale = m_plot.height() / (m_maxY - m_minY);
    const double top = m_plot.top();
    for (int i = 0; i < m_values.size(); ++i) {
        const double v = m_values[i].y();
        // A value that is not a number is drawn at the bottom rather than derailing the line.
        m_polyline[i].setY(std::isfinite(v) ? top + scale * (m_maxY - v) : m_plot.bottom());
    }
}

void EQCurveItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_polyline.size() < 2)
        return;
    painter->save();
    painter->setClipRect(m_plot);
    if (painter->testRenderHint(QPainter::Antialiasing) || m_pen.widthF() <= 1.0) {
        painter->setPen(m_pen);
        painter->drawPolyline(m_polyline);
    } else {
        // Without antialiasing a wide pen covers whole pixels anyway: the same band
        // drawn as one-pixel lines side by side is far cheaper than stroking joins
        // for every segment.
        QPen thin(m_pen);
        thin.setWidth(0);
        painter->setPen(thin);
        const int band = std::max(1, int(std::lround(m_pen.widthF())));
        for (int k = 0; k < band; ++k) {
            // Centres the band on the curve: three lines lie at -1, 0 and 1, two at -0.5 and 0.5.
            const double dy = k - (band - 1) / 2.0;
            painter->translate(0, dy);
            painter->drawPolyline(m_polyline);
            painter->translate(0, -dy);
        }
    }
    painter->restore();
}
