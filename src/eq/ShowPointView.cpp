/*
 * Builds a chart marker from two child items, a red caption and an arrow picture, which draw
 * themselves. The picture's size, read once in the constructor, drives the placement: setText
 * centres the caption above it and setPosition puts its bottom middle on a chart value.
 */
#include "eq/ShowPointView.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QPixmap>
#include <QtCharts/QChart>

ShowPointView::ShowPointView(QtCharts::QChart* chart, bool pointsDown, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_chart(chart)
{
    m_text = new QGraphicsSimpleTextItem(this);
    m_text->setBrush(Qt::red);
    const QPixmap icon(pointsDown ? QStringLiteral(":/pic/arr_down.png") : QStringLiteral(":/pic/arr_up.png"));
    m_icon = new QGraphicsPixmapItem(icon, this);
    m_iconWidth = icon.width();
    m_iconHeight = icon.height();
}

void ShowPointView::setText(const QString& text)
{
    prepareGeometryChange();
    m_text->setText(text);
    const QRectF r = m_text->boundingRect();
    // A caption 40 wide and 12 high over an arrow 20 wide goes to x -10, y -12.
    m_text->setPos((m_iconWidth - r.width()) / 2, -r.height());
}

QString ShowPointView::text() const
{
    return m_text->text();
}

void ShowPointView::setPosition(double f, double dB)
{
    m_value = QPointF(f, dB);
    if (!m_chart)
        return;
    // The value is mapped only now, so a chart that is resized or rescaled later needs another
    // call.
    const QPointF p = m_chart->mapToScene(m_chart->mapToPosition(m_value));
    setPos(p - QPointF(m_iconWidth / 2, m_iconHeight));
}

QRectF ShowPointView::boundingRect() const
{
    const QRectF t = m_text->boundingRect();
    return QRectF(0, 0, std::max(t.width(), m_iconWidth), t.height() + m_iconHeight);
}
