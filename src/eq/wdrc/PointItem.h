#pragma once

#include <QGraphicsItem>
#include <QPointF>

#include <functional>

class QAction;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

namespace ui {

class CurveView;

// The handle of one WDRC curve point: an empty label above the shared point
// picture, whose centre sits on the point.
class PointItem : public QGraphicsItem
{
public:
    PointItem(int index, QPointF point, CurveView* view, const std::function<QPointF(QPointF, int)>& constrain,
              QGraphicsItem* parent = nullptr);
    ~PointItem() override;

    int index() const { return m_index; }
    QPointF point() const { return m_point; }
    void setPoint(QPointF point) { m_point = point; }
    // The item offset of the point: the picture's centre.
    QPointF anchor() const { return QPointF(m_anchorX, m_anchorY); }
    int pressState() const { return m_pressState; }
    QGraphicsSimpleTextItem* label() const { return m_label; }
    // Places the item so that its anchor lies on the point.
    void placeAtPoint();

    // Constrains value through the owner's rule, moves there and refreshes the view.
    void moveToValue(QPointF value);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    int m_index = 0;
    CurveView* m_view = nullptr;
    std::function<QPointF(QPointF, int)> m_constrain;
    QGraphicsSimpleTextItem* m_label = nullptr;
    QGraphicsPixmapItem* m_handle = nullptr;
    int m_pressState = 0; // 0 none, 1 left button held, 2 right button held
    QPointF m_point;
    double m_width = 0;
    double m_height = 0;
    double m_anchorX = 0;
    double m_anchorY = 0;
    QAction* m_editAction = nullptr;
    QAction* m_removeAction = nullptr;
};

} // namespace ui
