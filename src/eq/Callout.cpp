/*
 * Draws a text balloon whose wedge points at an anchor. Setting the text sizes the box, and
 * setting the anchor moves the tip; painting rebuilds the outline from both. The anchor is kept in
 * parent coordinates and mapped to local ones on use, so the tip stays put when the balloon itself
 * moves.
 */
#include "eq/Callout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Callout::Callout(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void Callout::setText(const QString& text)
{
    m_text = text;
    const QFontMetricsF metrics(m_font);
    m_textRect = metrics.boundingRect(QRectF(0, 0, 150, 150), Qt::AlignLeft, m_text);
    // Text measuring 40 by 20 from the origin lands at (5, 5), giving a 50 by 30 box at (0, 0);
    // outline() counts on that origin.
    m_textRect.translate(5, 5);
    prepareGeometryChange();
    m_rect = m_textRect.adjusted(-5, -5, 5, 5);
}

void Callout::setAnchor(QPointF point)
{
    prepareGeometryChange();
    m_anchor = point;
}

QRectF Callout::boundingRect() const
{
    const QPointF anchor = parentItem() ? mapFromParent(m_anchor) : m_anchor;
    QRectF r;
    r.setLeft(std::min(m_rect.left(), anchor.x()));
    r.setRight(std::max(m_rect.right(), anchor.x()));
    r.setTop(std::min(m_rect.top(), anchor.y()));
    r.setBottom(std::max(m_rect.bottom(), anchor.y()));
    return r;
}

QPainterPath Callout::outline() const
{
    QPainterPath path;
    path.addRoundedRect(m_rect, 5, 5);
    const QPointF a = parentItem() ? mapFromParent(m_anchor) : m_anchor;
    // Past this return the anchor is outside, so the wedge base shifts along one edge only.
    if (m_rect.contains(a))
        return path;
    const QPointF c = m_rect.center();
    const int above = a.y() <= m_rect.top();
    const int aboveCenter = a.y() > m_rect.top() && a.y() <= c.y();
    const int belowCenter = a.y() > c.y() && a.y() <= m_rect.bottom();
    const int below = a.y() > m_rect.bottom();
    const int onLeft = a.x() <= m_rect.left();
    const int leftOfCenter = a.x() > m_rect.left() && a.x() <= c.x();
    const int rightOfCenter = a.x() > c.x() && a.x() <= m_rect.right();
    const int onRight = a.x() > m_rect.right();
    const double x = (onRight + rightOfCenter) * m_rect.width();
    const double y = (below + belowCenter) * m_rect.height();
    const int corner = (above || below) && (onLeft || onRight);
    // At a corner the larger distance picks the edge. For a 50 by 30 box and anchor (80, 40), 30
    // beats 10: the base runs from y = 10 to 20 on the right edge.
    const int vertical = std::abs(a.x() - x) > std::abs(a.y() - y);
    const int horizontal = !vertical;
    const double x1 = x + leftOfCenter * 10 - rightOfCenter * 20 + corner * horizontal * (onLeft * 10 - onRight * 20);
    const double y1 = y + aboveCenter * 10 - belowCenter * 20 + corner * vertical * (above * 10 - below * 20);
    const double x2 = x + leftOfCenter * 20 - rightOfCenter * 10 + corner * horizontal * (onLeft * 20 - onRight * 10);
    const double y2 = y + aboveCenter * 20 - belowCenter * 10 + corner * vertical * (above * 20 - below * 10);
    path.moveTo(x1, y1);
    path.lineTo(a);
    path.lineTo(x2, y2);
    // Merging box and wedge removes the line between them.
    return path.simplified();
}

void Callout::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setBrush(QColor(255, 255, 255));
    painter->drawPath(outline());
    // Must be the font setText() measured with, or the text would not fit its box.
    painter->setFont(m_font);
    painter->drawText(m_textRect, m_text);
}
