/*
 * Passes port and node changes in a drawn graph on to installed callbacks, and zooms the view that
 * shows it. A connection is drawn first and reported second, so the connect callback finds both
 * ports already holding their arrow. Zoom is kept as an integer level; zoomIn, zoomOut and the
 * Ctrl wheel change that level, and applyZoom derives the transform from it.
 */
#include "atkui/GraphCanvas.h"

#include "atkui/NodeItems.h"

#include <QGraphicsSceneDragDropEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// --- Scene ----------------------------------------------------------------------

AudioToolkitScene::AudioToolkitScene(QObject* parent) : QGraphicsScene(parent) {}

AudioToolkitScene::~AudioToolkitScene()
{
    // Items may call back (removeNode, disconnect) while they go; the handlers capture
    // objects that may already be gone.
    m_createNodeHandler = nullptr;
    m_removeNodeHandler = nullptr;
    m_connectHandler = nullptr;
    m_disconnectHandler = nullptr;
    m_editableHandler = nullptr;
    // Clearing here, not in the base destructor, lets the items go while this class's members
    // still exist.
    clear();
}

bool AudioToolkitScene::isEditable() const
{
    return m_editableHandler ? m_editableHandler() : true;
}

void AudioToolkitScene::connectPorts(AtkNodeItem* fromItem, int fromPort, AtkNodeItem* toItem, int toPort)
{
    // Both ports are looked up before the arrow is allocated, so a bad port number leaves nothing
    // behind.
    ConnCircleItem* from = fromItem->outputPort(fromPort);
    ConnCircleItem* to = toItem->inputPort(toPort);
    auto* arrow = new ConnCircleArrowItem(from, to);
    arrow->setZValue(-1000);
    addItem(arrow);
    arrow->updatePath();
    from->setArrow(arrow);
    to->setArrow(arrow);
    if (m_connectHandler)
        m_connectHandler(from, to);
}

void AudioToolkitScene::disconnectPorts(ConnCircleItem* from, ConnCircleItem* to)
{
    if (m_disconnectHandler)
        m_disconnectHandler(from, to);
}

void AudioToolkitScene::removeNode(AtkNodeItem* item)
{
    if (m_removeNodeHandler)
        m_removeNodeHandler(item);
}

void AudioToolkitScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->accept();
}

void AudioToolkitScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->accept();
}

void AudioToolkitScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    event->accept();
}

void AudioToolkitScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
}

void AudioToolkitScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
}

void AudioToolkitScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
}

// --- View -----------------------------------------------------------------------

AudioToolkitGraphicsView::AudioToolkitGraphicsView(QGraphicsScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent)
{
    applyZoom();
}

AudioToolkitGraphicsView::~AudioToolkitGraphicsView() = default;

double AudioToolkitGraphicsView::scaleOfLevel(int level)
{
    // Level 250 gives 1, level 300 gives 2, level 500 gives 32 and level 0 gives 1/32; one wheel
    // step of 6 up enlarges by about 9 percent.
    return std::pow(2.0, (level - kDefaultZoom) / 50.0);
}

void AudioToolkitGraphicsView::applyZoom()
{
    const double s = scaleOfLevel(m_zoomLevel);
    // Replaces the transform instead of multiplying it, so repeated steps gather no rounding error
    // and an earlier fit is discarded.
    setTransform(QTransform::fromScale(s, s));
}

void AudioToolkitGraphicsView::zoomIn(int step)
{
    m_zoomLevel = std::min(m_zoomLevel + step, kMaxZoom);
    applyZoom();
}

void AudioToolkitGraphicsView::zoomOut(int step)
{
    m_zoomLevel = std::max(m_zoomLevel - step, kMinZoom);
    applyZoom();
}

void AudioToolkitGraphicsView::fitToItems()
{
    if (scene())
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void AudioToolkitGraphicsView::resetZoom()
{
    m_zoomLevel = kDefaultZoom;
    resetTransform();
    const QRectF r = scene() ? scene()->itemsBoundingRect() : QRectF();
    // At scale 1 this puts the items' top-left corner in the viewport's: a left edge of 100 and a
    // width of 800 centre on x = 500, as far as the scroll range allows.
    centerOn(r.left() + viewport()->width() / 2.0, r.top() + viewport()->height() / 2.0);
}

void AudioToolkitGraphicsView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() <= 0)
            zoomOut(kWheelStep);
        else
            zoomIn(kWheelStep);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}
