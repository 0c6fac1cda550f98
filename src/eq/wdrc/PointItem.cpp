/*
 * Turns mouse input on one curve handle into moves, removals and number edits. A left press starts
 * a drag, each move goes through moveToValue, and the release reports the end of the edit.
 * moveToValue asks the constrain function first, then places the item and has the view refresh the
 * line. Removal is only requested through the view's removePoint signal, because the handler runs
 * inside the very item that would be deleted.
 */
#include "eq/wdrc/PointItem.h"

#include "eq/wdrc/CurveView.h"
#include "eq/wdrc/EditWDRCPointDialog.h"
#include "widgets/ShellGlobals.h"

#include <QAction>
#include <QBrush>
#include <QCursor>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPointer>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <memory>

namespace ui {

PointItem::PointItem(int index, QPointF point, CurveView* view, const std::function<QPointF(QPointF, int)>& constrain,
                     QGraphicsItem* parent)
    : QGraphicsItem(parent), m_index(index), m_view(view), m_constrain(constrain), m_point(point)
{
    m_label = new QGraphicsSimpleTextItem(this);
    m_label->setBrush(QBrush(Qt::white));
    const QPixmap* pixmap = eqPointPixmap();
    m_handle = new QGraphicsPixmapItem(pixmap ? *pixmap : QPixmap(), this);
    // Presses on the picture or the label reach this item, which sorts them out.
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    m_handle->setAcceptedMouseButtons(Qt::NoButton);

    // The layout is measured once, here. A label 20 x 12 over a picture 16 x 16 gives an item 20 x
    // 28 with the picture at (2, 12) and the anchor at (10, 20), the picture's centre.
    const QRectF labelRect = m_label->boundingRect();
    const QRectF pixmapRect = m_handle->boundingRect();
    m_width = std::max(labelRect.width(), pixmapRect.width());
    m_height = labelRect.height() + pixmapRect.height();
    m_label->setPos((m_width - labelRect.width()) / 2, 0);
    m_handle->setPos((m_width - pixmapRect.width()) / 2, labelRect.height());
    m_anchorX = m_width / 2;
    m_anchorY = labelRect.height() + pixmapRect.height() / 2;

    m_editAction = new QAction(QObject::tr("Edit"));
    m_removeAction = new QAction(QObject::tr("Remove"));
}

// The actions have no parent object, so the item has to delete them itself; the child items go
// with the base class.
PointItem::~PointItem()
{
    delete m_editAction;
    delete m_removeAction;
}

// Needs the series attached to its axes, as the mapping uses them. Called again after each resize,
// since m_point keeps its value while its pixel position changes.
void PointItem::placeAtPoint()
{
    if (m_view && m_view->chart())
        setPos(m_view->chart()->mapToPosition(m_point, m_view->series()) - anchor());
}

void PointItem::moveToValue(QPointF value)
{
    // The result may differ from value, and the constrain function may move other handles
    // meanwhile. The refresh must come after m_point is set, because the view collects the points
    // from the handles.
    const QPointF p = m_constrain ? m_constrain(value, m_index) : value;
    m_point = p;
    placeAtPoint();
    if (m_view)
        m_view->pointUpdated(m_index);
}

QRectF PointItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

// The child items draw themselves.
void PointItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void PointItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {}

void PointItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {}

void PointItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // An ignored press goes on to whatever lies below, and this item gets no move or release for
    // it. With a label 12 high, a press at y 5 is passed on and one at y 12 is taken.
    if (event->pos().y() < m_label->boundingRect().height()) {
        m_pressState = 0;
        event->ignore();
        return;
    }
    m_label->setBrush(QBrush(Qt::red));
    if (event->button() == Qt::LeftButton)
        m_pressState = 1;
    else if (event->button() == Qt::RightButton)
        m_pressState = 2;
    event->accept();
}

void PointItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Only a left-button drag moves the point.
    if (m_pressState != 1 || !m_view)
        return;
    // The item has no parent and is not rotated or scaled, so its position plus the offset is the
    // scene position. The point goes to the cursor itself: the picture's centre jumps there
    // wherever it was grabbed.
    const QPointF scenePos = pos() + event->pos();
    moveToValue(m_view->chart()->mapToValue(scenePos, m_view->series()));
}

void PointItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_label->setBrush(QBrush(Qt::white));
    m_pressState = 0;
    // Also runs after a plain click that moved nothing.
    if (m_view && m_view->editFinishedHandler())
        m_view->editFinishedHandler()();
}

void PointItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    // The owner removes the point later (queued): this handle is deleted with it.
    if (m_view)
        emit m_view->removePoint(m_index);
}

void PointItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->accept();
    if (!m_view)
        return;
    // The menu and the dialog run their own event loops, in which the handles may be
    // rebuilt (a device read, a removal): after them only locals are used.
    const QPointer<CurveView> view = m_view;
    const int index = m_index;
    const int generation = view->handleGeneration();
    const int count = int(view->pointItems().size());
    QAction* const editAction = m_editAction;
    QAction* const removeAction = m_removeAction;

    QMenu menu(view);
    menu.addAction(editAction);
    // The first and last handles hold the ends of the curve and get no Remove entry.
    if (index != 0 && index != count - 1)
        menu.addAction(removeAction);
    QAction* chosen = menu.exec(QCursor::pos());
    // Checked before chosen is compared: a rebuild deletes this item together with its actions, so
    // neither pointer may be relied on then.
    if (!view || !chosen || view->handleGeneration() != generation)
        return;
    if (chosen == removeAction) {
        emit view->removePoint(index);
    } else if (chosen == editAction) {
        const auto x = view->xRange();
        const auto y = view->yRange();
        // The dialog gets no parent, so the unique_ptr alone owns it even if the view goes away
        // while it is open.
        auto dialog = std::make_unique<EditWDRCPointDialog>(index, view->points(), x.first, y.first, y.second,
                                                            view.data());
        EditWDRCPointDialog* d = dialog.get();
        // With the view as context, the connection ends when the view is destroyed, and the
        // captured generation stops edits after a rebuild.
        QObject::connect(d, &EditWDRCPointDialog::infoPointUpdated, view.data(), [view, d, index, generation] {
            view->moveHandleToValue(index, QPointF(d->inputValue(), d->outputValue()), generation);
        });
        dialog->exec();
    }
}

} // namespace ui
