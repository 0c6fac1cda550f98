#pragma once

#include "atk/AtkNodeItemHooks.h"

#include <QColor>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QList>
#include <QPen>
#include <QString>

#include <memory>
#include <vector>

class AtkNodeItem;
class AudioToolkitScene;
class ConnCircleArrowItem;
class QAction;
class QGraphicsProxyWidget;
class QGraphicsWidget;
class QTextDocument;

namespace atk {
class AtkNode;
}

// Plain text shown as a QGraphicsTextItem shows it (same margins, size and glyphs), but
// without the editing control such an item builds and lays out on every change: a graph
// holds hundreds of titles. The text is only laid out for drawing, at the first paint.
class AtkTextItem : public QGraphicsItem
{
public:
    explicit AtkTextItem(const QString& text, QGraphicsItem* parent = nullptr);
    ~AtkTextItem() override;

    QString toPlainText() const { return m_text; }
    void setPlainText(const QString& text);

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_text;
    QFont m_font; // the default font when the text was set, as a text document keeps it
    QRectF m_rect;
    std::unique_ptr<QTextDocument> m_document;
};

// The rounded body of a node item.
class AtkNodeBodyItem : public QGraphicsItem
{
public:
    AtkNodeBodyItem(const QColor& fill, const QColor& border, int width, int height, QGraphicsItem* parent);
    ~AtkNodeBodyItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QColor fillColor() const { return m_fillColor; }
    QColor borderColor() const { return m_borderColor; }
    void setColors(const QColor& fill, const QColor& border);

private:
    QColor m_fillColor;
    QColor m_borderColor;
    int m_width = 0;
    int m_height = 0;
};

// A level bar above a node item; made hidden and full.
class AtkBarItem : public QGraphicsItem
{
public:
    AtkBarItem(const QColor& fill, const QColor& line, int width, int height, int minimum, int maximum,
               QGraphicsItem* parent);
    ~AtkBarItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int value() const { return m_value; }
    void setValue(int value);

private:
    QColor m_fillColor;
    QColor m_lineColor;
    int m_width = 0;
    int m_height = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
};

// One port circle on the edge of a node item; it holds at most one connection.
class ConnCircleItem : public QGraphicsEllipseItem
{
public:
    enum Direction { Input = 0, Output = 1 };

    ConnCircleItem(int index, int direction, QGraphicsItem* nodeItem);
    ~ConnCircleItem() override;

    int index() const { return m_index; }
    int direction() const { return m_direction; }
    AtkNodeItem* nodeItem() const { return m_nodeItem; }
    ConnCircleArrowItem* arrow() const { return m_arrow; }
    void setArrow(ConnCircleArrowItem* arrow) { m_arrow = arrow; }
    // Made when first asked for: a graph has thousands of ports and no menu offers these.
    QAction* disconnectAction();
    QAction* alignAction();

    // What a plain ellipse item gets by stroking its outline, without the stroking.
    QRectF boundingRect() const override;

    // Disconnects the nodes through the scene and discards the connection line.
    void disconnectArrow();
    // Moves the node item vertically so that this port lines up with its peer.
    void alignToPeer();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QPen m_normalPen;
    int m_index = 0;
    int m_direction = Input;
    AtkNodeItem* m_nodeItem = nullptr;
    ConnCircleArrowItem* m_arrow = nullptr; // not owned
    std::unique_ptr<QAction> m_disconnectAction;
    std::unique_ptr<QAction> m_alignAction;
};

// The line of one connection, from an output circle to an input circle; a top-level
// item of the scene. Either end going away detaches it from that end.
class ConnCircleArrowItem : public QGraphicsPathItem
{
public:
    ConnCircleArrowItem(ConnCircleItem* from, ConnCircleItem* to, QGraphicsItem* parent = nullptr);
    ~ConnCircleArrowItem() override;

    ConnCircleItem* from() const { return m_from; }
    ConnCircleItem* to() const { return m_to; }
    // Forgets port (which is being destroyed).
    void detach(ConnCircleItem* port);

    // Routes the line between the two ports in scene coordinates.
    void updatePath();
    // The route for the current port positions (the points the path passes through).
    QList<QPointF> routePoints() const;

    // With round caps and joins: the line and half the pen's width around it, which a
    // plain path item finds by stroking the path.
    QRectF boundingRect() const override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ConnCircleItem* m_from = nullptr;
    ConnCircleItem* m_to = nullptr;
    QList<QPointF> m_arrowHead; // stays empty
};

// One node of the graph on the canvas. The item holds its node and draws it; the
// graph itself belongs to the node context.
class AtkNodeItem : public QGraphicsItem, public atk::AtkNodeItemHooks
{
public:
    AtkNodeItem(const QString& caption, int kind, const QColor& fill, const QColor& border, int width, int height,
                int inputCount, int outputCount, bool embedEditor, QGraphicsItem* parent = nullptr);
    ~AtkNodeItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setNode(std::shared_ptr<atk::AtkNode> node);
    const std::shared_ptr<atk::AtkNode>& node() const { return m_node; }

    void refreshTitle();
    void setTitle(const QString& title);
    void setGroupId(int id);
    void setInputLabel(int i, const QString& text);
    void setOutputLabel(int i, const QString& text);
    void setUnscaledPos(int x, int y);
    // Throw std::out_of_range for a port that does not exist.
    ConnCircleItem* inputPort(int i) const;
    ConnCircleItem* outputPort(int i) const;
    void setColor(const QColor& fill, const QColor& border) override;
    // What the title item shows: the title and, with a group id, its suffix.
    QString shownTitle() const override;

    void showEditor();
    void editGroup();
    void editReadme();
    void alignUp();
    void removeFromScene();

    // What the context menu offers now (removeAction's enabled state follows the
    // scene); empty for an item with an embedded editor.
    QList<QAction*> menuActions();

    int kind() const { return m_kind; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int inputCount() const { return int(m_inputPorts.size()); }
    int outputCount() const { return int(m_outputPorts.size()); }
    QString title() const { return m_title; }
    QString caption() const { return m_caption; }
    QColor color() const { return m_color; }
    int unscaledX() const { return m_unscaledX; }
    int unscaledY() const { return m_unscaledY; }
    AtkNodeBodyItem* body() const { return m_body; }
    AtkBarItem* bar() const { return m_bar; }
    AtkTextItem* titleItem() const { return m_titleItem; }
    QGraphicsWidget* editorFrame() const { return m_editorFrame; }
    QGraphicsProxyWidget* editorProxy() const { return m_editorProxy; }
    const std::vector<AtkTextItem*>& portLabels() const { return m_portLabels; }
    // The actions are made, wired, when first asked for.
    QAction* editAction();
    QAction* removeAction();
    QAction* changeReadmeAction();
    QAction* editGroupAction();
    QAction* alignUpAction();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    AudioToolkitScene* canvas() const;
    void addPortLabel(const ConnCircleItem* port, const QString& text);
    void updateArrows();

    std::vector<ConnCircleItem*> m_inputPorts;
    std::vector<ConnCircleItem*> m_outputPorts;
    AtkTextItem* m_titleItem = nullptr;
    QGraphicsWidget* m_editorFrame = nullptr;
    QGraphicsProxyWidget* m_editorProxy = nullptr;
    AtkNodeBodyItem* m_body = nullptr;
    AtkBarItem* m_bar = nullptr;
    std::vector<AtkTextItem*> m_portLabels;
    int m_kind = 0;
    int m_width = 0;
    int m_height = 0;
    QString m_title;
    QString m_caption;
    QColor m_color;
    int m_unscaledX = 0;
    int m_unscaledY = 0;
    std::unique_ptr<QAction> m_editAction;
    std::unique_ptr<QAction> m_removeAction;
    std::unique_ptr<QAction> m_changeReadmeAction;
    std::unique_ptr<QAction> m_editGroupAction;
    std::unique_ptr<QAction> m_alignUpAction;
    std::shared_ptr<atk::AtkNode> m_node;
};
