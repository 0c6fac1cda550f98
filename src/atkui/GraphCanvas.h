#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>

#include <functional>

class AtkNodeItem;
class ConnCircleItem;

// The scene of one mode's graph. It reaches the graph only through the handlers the
// graph view context installs, so it never knows the node model.
class AudioToolkitScene : public QGraphicsScene
{
    Q_OBJECT
public:
    using CreateNodeHandler = std::function<AtkNodeItem*(int kind)>;
    using RemoveNodeHandler = std::function<void(AtkNodeItem*)>;
    using PortsHandler = std::function<void(ConnCircleItem* from, ConnCircleItem* to)>;
    using EditableHandler = std::function<bool()>;

    explicit AudioToolkitScene(QObject* parent = nullptr);
    ~AudioToolkitScene() override;

    void setCreateNodeHandler(CreateNodeHandler handler) { m_createNodeHandler = std::move(handler); }
    void setRemoveNodeHandler(RemoveNodeHandler handler) { m_removeNodeHandler = std::move(handler); }
    void setConnectHandler(PortsHandler handler) { m_connectHandler = std::move(handler); }
    void setDisconnectHandler(PortsHandler handler) { m_disconnectHandler = std::move(handler); }
    void setEditableHandler(EditableHandler handler) { m_editableHandler = std::move(handler); }
    const CreateNodeHandler& createNodeHandler() const { return m_createNodeHandler; }

    // True while the graph may change (no handler: always).
    bool isEditable() const;
    // Draws a connection from an output of fromItem to an input of toItem, then tells
    // the graph. Port numbers outside the items' ports throw std::out_of_range.
    void connectPorts(AtkNodeItem* fromItem, int fromPort, AtkNodeItem* toItem, int toPort);
    // Tells the graph only; the caller discards the line.
    void disconnectPorts(ConnCircleItem* from, ConnCircleItem* to);
    // Tells the graph only; the item is not touched.
    void removeNode(AtkNodeItem* item);

protected:
    // Drags are accepted and dropped without effect.
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    CreateNodeHandler m_createNodeHandler;
    RemoveNodeHandler m_removeNodeHandler;
    PortsHandler m_connectHandler;
    PortsHandler m_disconnectHandler;
    EditableHandler m_editableHandler;
};

// The view of one mode's graph: zoom by levels 0..500, each 50 levels a factor of 2.
class AudioToolkitGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr int kMinZoom = 0;
    static constexpr int kMaxZoom = 500;
    static constexpr int kDefaultZoom = 250;
    static constexpr int kWheelStep = 6;

    explicit AudioToolkitGraphicsView(QGraphicsScene* scene, QWidget* parent = nullptr);
    ~AudioToolkitGraphicsView() override;

    int zoomLevel() const { return m_zoomLevel; }
    static double scaleOfLevel(int level);

    void zoomIn(int step);
    void zoomOut(int step);
    // Fits all items into the viewport; the zoom level stays.
    void fitToItems();
    void resetZoom();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyZoom();

    int m_zoomLevel = kDefaultZoom;
};
