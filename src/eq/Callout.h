#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

// The balloon that shows a handle's values while it is hovered or dragged: a rounded
// box with a wedge pointing at its anchor (chart coordinates).
class Callout : public QGraphicsItem
{
public:
    explicit Callout(QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    void setAnchor(QPointF point);
    const QString& text() const { return m_text; }
    QPointF anchor() const { return m_anchor; }
    QRectF rect() const { return m_rect; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The outline: the box and, when the anchor lies outside it, the wedge.
    QPainterPath outline() const;

private:
    QString m_text;
    QRectF m_textRect;
    QRectF m_rect;
    QPointF m_anchor;
    QFont m_font;
};
