#pragma once

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "support/CtrlTestModel.h"
#include "values/ModeContext.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <tuple>
#include <vector>

namespace graphfixture {

// One mode tab's context on a recording controller.
struct Tab
{
    CtrlTestModel model;
    std::shared_ptr<ModeContext> mode = std::make_shared<ModeContext>(3, QStringLiteral("mode"));
    std::unique_ptr<AudioToolkitGraphViewContext> context =
        std::make_unique<AudioToolkitGraphViewContext>(mode, &model);

    ~Tab() { context.reset(); }

    // A node of kind made by the factory (count: the stored segment count, or none),
    // placed at the unscaled position and put on the scene.
    AtkNodeItem* add(int kind, int x, int y, int count = -1)
    {
        const unsigned char stored = (unsigned char)count;
        AtkNodeItem* item = context->createNodeItem(kind, count >= 0 ? 1 : 0, &stored, nullptr);
        if (!item)
            return nullptr;
        item->setPos(x, y);
        item->setUnscaledPos(x, y);
        context->scene()->addItem(item);
        return item;
    }
    void link(AtkNodeItem* from, int fromPort, AtkNodeItem* to, int toPort)
    {
        context->scene()->connectPorts(from, fromPort, to, toPort);
    }

    const std::vector<std::shared_ptr<atk::AtkNode>>& nodes() const { return context->graph()->nodes(); }
    AtkNodeItem* item(size_t i) const { return dynamic_cast<AtkNodeItem*>(nodes().at(i)->item()); }
    int sceneNodeItems() const
    {
        int n = 0;
        for (QGraphicsItem* i : context->scene()->items())
            n += dynamic_cast<AtkNodeItem*>(i) != nullptr;
        return n;
    }
};

// What a graph is, in node order: kind, unscaled position, title, group id; and its
// connections as (from, port, to, port).
struct Shape
{
    QList<std::tuple<int, int, int, QString, int>> nodes;
    QList<std::tuple<int, int, int, int>> connections;
    bool operator==(const Shape& o) const { return nodes == o.nodes && connections == o.connections; }
};

inline Shape shapeOf(const Tab& tab)
{
    Shape s;
    const auto& nodes = tab.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const AtkNodeItem* it = tab.item(i);
        s.nodes.append({it->kind(), it->unscaledX(), it->unscaledY(), it->title(), nodes[i]->groupId()});
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int p = 0; p < nodes[i]->outputCount(); ++p) {
            const atk::AtkConnection c = nodes[i]->outputConnection(p);
            if (!c.connected())
                continue;
            int to = -1;
            for (size_t j = 0; j < nodes.size(); ++j)
                if (nodes[j].get() == c.peer)
                    to = int(j);
            s.connections.append({int(i), p, to, c.peerPort});
        }
    return s;
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace graphfixture
