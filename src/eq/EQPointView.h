#pragma once

#include <QGraphicsItem>
#include <QPointF>

class Callout;
class EQPointModel;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
namespace QtCharts {
class QChart;
}

// The draggable handle of one EQ point on the chart: its number (or "HP"/"LP") above
// the point picture, whose centre sits on (frequency, gain). A left drag moves
// frequency and gain, snapped to what the model stores; a right drag changes Q by
// -0.0001 * dy^3 (dy in pixels from the centre, downward positive). The release
// reports one user edit.
class EQPointView : public QGraphicsItem
{
public:
    enum DragMode { NoDrag = 0, MoveDrag = 1, QDrag = 2 };

    EQPointView(int index, Callout* callout, QtCharts::QChart* chart, EQPointModel* model,
                QGraphicsItem* parent = nullptr);
    ~EQPointView() override;

    int index() const { return m_index; }
    EQPointModel* model() const { return m_model; }
    int dragMode() const { return m_dragMode; }
    QPointF centreOffset() const { return m_centre; }
    // The handle's centre in scene coordinates.
    QPointF centreInScene() const { return mapToScene(m_centre); }
    QString labelText() const;
    bool labelIsRed() const;

    // Puts the centre on the chart position of the point's (freq, gain).
    void updatePosition();
    // Shows the values at (x, y), the handle's centre in chart coordinates.
    void showCallout(double x, double y);

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void showCalloutAtCentre();
    void setLabelColour(bool red);

    int m_index = 0;
    Callout* m_callout = nullptr;
    QtCharts::QChart* m_chart = nullptr;
    EQPointModel* m_model = nullptr;
    QGraphicsSimpleTextItem* m_label = nullptr;
    QGraphicsPixmapItem* m_icon = nullptr;
    double m_width = 0;
    double m_height = 0;
    QPointF m_centre;
    double m_dragQ = 0.3;
    int m_dragMode = NoDrag;
};
