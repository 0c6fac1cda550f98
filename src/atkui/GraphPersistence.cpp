/*
 * Turns the graph into two stored forms and back: a JSON document and a binary block for
 * configuration files. Reading goes in two stages: planFromJson or planFromBlock fills a GraphPlan
 * and checks it, then applyPlan builds items and nodes from it, so malformed input is refused
 * before the graph changes. loadGraph replaces the present graph, while readGraphBlock adds to it.
 * Writing walks the graph's node list, whose order gives the indices that stored connections refer
 * to. Positions are stored unscaled and multiplied by the UI scale factor on reading.
 */
#include "atkui/GraphViewContext.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atkui/AtkItemKind.h"
#include "atkui/AtkNodeFactory.h"
#include "atkui/GraphPlan.h"
#include "atkui/NodeItems.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/ConfigBlock.h"
#include "values/Varint.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

using namespace atkui;

namespace {

// What a varint and the block's 16-bit length can hold.
constexpr int kMaxVarint = 32767;
constexpr int kMaxBlockLength = 65535;
constexpr int kMaxStoredSegmentCount = 255; // one byte in the block

QString persistText(const char* text)
{
    return QCoreApplication::translate("AudioToolkitGraphViewContext", text);
}

AtkNodeItem* itemOf(const std::shared_ptr<atk::AtkNode>& node)
{
    return node ? dynamic_cast<AtkNodeItem*>(node->item()) : nullptr;
}

// Whether the per-node and per-connection debug lines go anywhere: formatting them for
// nobody costs more than the dump itself.
bool debugLines()
{
    const QLoggingCategory* category = QLoggingCategory::defaultCategory();
    return !category || category->isDebugEnabled();
}

// The connections of the graph: node by node, output port ascending, connected only.
bool collectConnections(const std::vector<std::shared_ptr<atk::AtkNode>>& nodes,
                        std::vector<GraphPlanConnection>* out)
{
    // Connections are stored by position in the node list, so peer pointers are mapped to indices
    // first. With nodes A and B, A's output 1 wired to B's input 0 becomes {0, 1, 1, 0}.
    std::unordered_map<const atk::AtkNode*, int> index;
    for (size_t i = 0; i < nodes.size(); ++i)
        index[nodes[i].get()] = int(i);
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int p = 0; p < nodes[i]->outputCount(); ++p) {
            const atk::AtkConnection c = nodes[i]->outputConnection(p);
            if (!c.connected())
                continue;
            const auto peer = index.find(c.peer);
            if (peer == index.end())
                return false;
            out->push_back({int(i), p, peer->second, c.peerPort});
        }
    }
    return true;
}

// Length-prefixed extra data, matching what planFromBlock reads: a count of 5 gives a varint 1 and
// the byte 5, an item without a count gives a varint 0.
QByteArray extraBytes(const AtkNodeItem* item)
{
    const int count = AudioToolkitGraphViewContext::segmentCount(item);
    QByteArray out;
    ByteWriter w(&out);
    if (count < 0) {
        writeVarint(w, 0);
    } else {
        writeVarint(w, 1);
        w.u8(uint8_t(count & 0xFF));
    }
    return out;
}

// Invalid means malformed input; Unknown means a node this program cannot make, which the callers
// report through warnUnknownNodes.
enum class PlanResult { Ok, Invalid, Unknown };

// A JSON number that is a whole int.
bool wholeInt(const QJsonValue& v, int* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range test must precede the cast, because converting an out-of-range double to int is
    // undefined. 2.0 passes, 2.5 does not.
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
        return false;
    *out = int(d);
    return true;
}

// Fills plan as it goes, so after a result other than Ok it may be partly filled and must be
// discarded.
PlanResult planFromJson(const QJsonObject& obj, GraphPlan* plan)
{
    if (!obj.contains(QLatin1String("conns")) || !obj.contains(QLatin1String("nodes")))
        return PlanResult::Invalid;
    const QJsonValue nodesValue = obj.value(QLatin1String("nodes"));
    const QJsonValue connsValue = obj.value(QLatin1String("conns"));
    if (!nodesValue.isArray() || !connsValue.isArray())
        return PlanResult::Invalid;
    const QJsonArray nodes = nodesValue.toArray();
    const QJsonArray conns = connsValue.toArray();
    // No more than a configuration file's graph block holds, checked before any node is
    // planned: a document is no way round the block's limits.
    if (nodes.size() > kMaxVarint || conns.size() > kMaxVarint)
        return PlanResult::Invalid;
    const double s = uiScaleFactor();
    for (const QJsonValue& v : nodes) {
        if (!v.isObject())
            return PlanResult::Invalid;
        const QJsonObject o = v.toObject();
        GraphPlanNode n;
        n.kind = o.value(QLatin1String("ty")).toInt(0);
        const QJsonArray pos = o.value(QLatin1String("pos")).toArray();
        if (pos.size() != 2 || !pos.at(0).isDouble() || !pos.at(1).isDouble())
            return PlanResult::Invalid;
        const double px = pos.at(0).toDouble();
        const double py = pos.at(1).toDouble();
        // Positions become ints: anything beyond that range is no layout.
        if (!(std::fabs(px) < INT_MAX / 4) || !(std::fabs(py) < INT_MAX / 4))
            return PlanResult::Invalid;
        const AtkNodeFactoryRow* row = nodeFactoryRow(n.kind);
        if (!row)
            return PlanResult::Unknown;
        // The scene position keeps its fraction, the unscaled one is cut to an int: 101.5 at scale
        // 2 gives 203 and 101.
        n.sceneX = px * s;
        n.sceneY = py * s;
        n.unscaledX = int(px);
        n.unscaledY = int(py);
        const QJsonArray extra = o.value(QLatin1String("extra")).toArray();
        // Without an extra entry the count stays -1 and applyPlan has the user asked for it.
        if (row->segments && !extra.isEmpty()) {
            n.segmentCount = extra.at(0).toInt();
            if (n.segmentCount < 0)
                return PlanResult::Unknown; // a refused count, as the factory says
            // applyPlan passes the count on as one byte; 256 would arrive there as 0.
            if (n.segmentCount > kMaxStoredSegmentCount)
                return PlanResult::Invalid;
        }
        // An empty title still counts as a title here; in the block a length of 0 means none.
        if (o.contains(QLatin1String("title"))) {
            n.hasTitle = true;
            n.title = o.value(QLatin1String("title")).toString();
        }
        if (o.contains(QLatin1String("gid"))) {
            n.hasGroupId = true;
            n.groupId = o.value(QLatin1String("gid")).toInt();
        }
        plan->nodes.push_back(n);
    }
    for (const QJsonValue& v : conns) {
        const QJsonArray a = v.toArray();
        GraphPlanConnection c;
        if (!v.isArray() || a.size() != 4 || !wholeInt(a.at(0), &c.from) || !wholeInt(a.at(1), &c.fromPort)
            || !wholeInt(a.at(2), &c.to) || !wholeInt(a.at(3), &c.toPort))
            return PlanResult::Invalid;
        plan->connections.push_back(c);
    }
    // Runs last, since a connection may name any node in the list.
    return connectionsFit(*plan) ? PlanResult::Ok : PlanResult::Invalid;
}

// The reader must stand on the node count, past the 4 bytes of tag and length that graphBlock
// writes.
PlanResult planFromBlock(ByteReader& r, GraphPlan* plan)
{
    const double s = uiScaleFactor();
    // The smallest node is 2 bytes of group id, 1 of kind, 2 each of x and y and 1 of extra
    // length, so 80 remaining bytes admit at most 10 nodes.
    const int nodeCount = readVarint(r);
    // Counts beyond what the rest of the body can hold are refused before anything is
    // planned: a node takes at least 8 bytes, a connection 4.
    if (!r.ok() || nodeCount > r.remaining() / 8)
        return PlanResult::Invalid;
    for (int i = 0; i < nodeCount && r.ok(); ++i) {
        GraphPlanNode n;
        n.hasGroupId = true;
        n.groupId = r.u16();
        n.kind = readVarint(r);
        const int x = r.u16();
        const int y = r.u16();
        const int extraLen = readVarint(r);
        const QByteArray extra = r.bytes(extraLen);
        // Checked before extra is used: at(0) below relies on all extraLen bytes having been read.
        if (!r.ok())
            return PlanResult::Invalid;
        const AtkNodeFactoryRow* row = nodeFactoryRow(n.kind);
        if (!row)
            return PlanResult::Unknown;
        if (row->segments && extraLen > 0)
            n.segmentCount = uint8_t(extra.at(0));
        // Truncated to whole scene units, unlike the JSON path: 101 at scale 1.5 gives 151, not
        // 151.5.
        n.sceneX = int(x * s);
        n.sceneY = int(y * s);
        n.unscaledX = x;
        n.unscaledY = y;
        plan->nodes.push_back(n);
    }
    const int connectionCount = readVarint(r);
    if (!r.ok() || connectionCount > r.remaining() / 4)
        return PlanResult::Invalid;
    for (int i = 0; i < connectionCount && r.ok(); ++i) {
        GraphPlanConnection c;
        c.from = readVarint(r);
        c.fromPort = readVarint(r);
        c.to = readVarint(r);
        c.toPort = readVarint(r);
        plan->connections.push_back(c);
    }
    if (!r.ok() || !connectionsFit(*plan))
        return PlanResult::Invalid;
    // A block that ends after the connections keeps the captions.
    if (!r.atEnd()) {
        // Titles follow in node order, one length per node; a length of 0 leaves hasTitle false
        // and the choice of text to applyPlan.
        for (GraphPlanNode& n : plan->nodes) {
            const int length = readVarint(r);
            const QByteArray title = r.bytes(length);
            if (!r.ok())
                return PlanResult::Invalid;
            if (length > 0) {
                n.hasTitle = true;
                n.title = QString::fromUtf8(title);
            }
        }
    }
    return PlanResult::Ok;
}

} // namespace

void AudioToolkitGraphViewContext::dumpNodeExtra(QJsonObject& node, AtkNodeItem* item) const
{
    QJsonArray extra;
    const int count = segmentCount(item);
    if (count >= 0)
        extra.append(count);
    node.insert(QStringLiteral("extra"), extra);
}

void AudioToolkitGraphViewContext::writeNodeExtra(QIODevice* device, AtkNodeItem* item) const
{
    if (device)
        device->write(extraBytes(item));
}

QJsonObject AudioToolkitGraphViewContext::dumpGraph() const
{
    const auto& nodes = m_graph->nodes();
    const bool debug = debugLines();
    QJsonArray nodeArray;
    for (const auto& node : nodes) {
        AtkNodeItem* item = itemOf(node);
        if (!item)
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("ty"), item->kind());
        // Unscaled, so a graph saved at one UI scale opens with the same layout at another.
        o.insert(QStringLiteral("pos"), QJsonArray{item->unscaledX(), item->unscaledY()});
        dumpNodeExtra(o, item);
        o.insert(QStringLiteral("title"), item->title());
        o.insert(QStringLiteral("gid"), node->groupId());
        if (debug)
            qDebug().nospace() << "id = " << item->kind() << ", " << QPoint(item->unscaledX(), item->unscaledY());
        nodeArray.append(o);
    }
    std::vector<GraphPlanConnection> connections;
    collectConnections(nodes, &connections);
    QJsonArray connArray;
    for (const GraphPlanConnection& c : connections) {
        if (debug)
            qDebug().nospace() << "conn " << c.from << ":" << c.fromPort << " -> " << c.to << ":" << c.toPort;
        connArray.append(QJsonArray{c.from, c.fromPort, c.to, c.toPort});
    }
    QJsonObject out;
    out.insert(QStringLiteral("nodes"), nodeArray);
    out.insert(QStringLiteral("conns"), connArray);
    return out;
}

bool AudioToolkitGraphViewContext::loadGraph(const QJsonDocument& doc)
{
    GraphPlan plan;
    // A document that is not an object yields an empty one here, lacks both keys and is refused as
    // invalid.
    switch (planFromJson(doc.object(), &plan)) {
    case PlanResult::Invalid:
        Prompt::instance().warning(m_view, persistText("invalid config"), persistText("invalid config"));
        return false;
    case PlanResult::Unknown:
        warnUnknownNodes();
        return false;
    case PlanResult::Ok:
        break;
    }
    // applyPlan has already told the user when it returns false, and the old graph is still in
    // place.
    if (!applyPlan(plan, true))
        return false;
    int minX = 99999, minY = 99999;
    for (const GraphPlanNode& n : plan.nodes) {
        minX = std::min(minX, int(n.sceneX));
        minY = std::min(minY, int(n.sceneY));
    }
    // Aims the view so that, at scale 1, the smallest node position meets the viewport's top-left
    // corner: a minX of 200 and a width of 800 centre on x = 600.
    if (m_view)
        m_view->centerOn(minX + m_view->viewport()->width() / 2.0, minY + m_view->viewport()->height() / 2.0);
    return true;
}

// *pos moves past the data read on success and stays put on failure; end is exclusive.
bool AudioToolkitGraphViewContext::readGraphBlock(const unsigned char* data, int* pos, int end)
{
    if (!data || !pos || *pos < 0 || end < *pos)
        return false;
    // The reader spans data from its start, so its positions are offsets into data and can be
    // handed back through *pos.
    ByteReader r(data, end);
    r.seek(*pos);
    GraphPlan plan;
    const PlanResult result = planFromBlock(r, &plan);
    if (result == PlanResult::Unknown) {
        warnUnknownNodes();
        return false;
    }
    if (result == PlanResult::Invalid) {
        qWarning() << "graph block refused: truncated or inconsistent at offset" << r.pos();
        return false;
    }
    // Nodes already in the graph stay; a caller that wants a fresh graph has to clear it first.
    if (!applyPlan(plan, false))
        return false;
    *pos = r.pos();
    if (m_view)
        m_view->fitToItems();
    return true;
}

// Lays out tag, length, nodes, connections and titles in the order planFromBlock reads them.
// *block is assigned at the very end, so a failure leaves it untouched.
bool AudioToolkitGraphViewContext::graphBlock(QByteArray* block, QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        qWarning().noquote() << text;
        return false;
    };
    const auto& nodes = m_graph->nodes();
    std::vector<GraphPlanConnection> connections;
    if (!collectConnections(nodes, &connections))
        return fail(persistText("graph has a connection to a node outside it"));
    if (int(nodes.size()) > kMaxVarint || int(connections.size()) > kMaxVarint)
        return fail(persistText("graph of %1 nodes and %2 connections: a configuration file holds at most %3 of each")
                        .arg(nodes.size()).arg(connections.size()).arg(kMaxVarint));
    const bool debug = debugLines();
    QByteArray out;
    ByteWriter w(&out);
    w.u16(ConfigTag::Graph);
    w.u16(0);
    writeVarint(w, int(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        AtkNodeItem* item = itemOf(nodes[i]);
        if (!item)
            return fail(persistText("node %1 of the graph has no item").arg(i));
        w.u16(uint16_t(nodes[i]->groupId() & 0xFFFF));
        writeVarint(w, item->kind());
        // The field is unsigned, so negative positions are stored as 0; without the clamp -5 would
        // come back as 65531.
        w.u16(uint16_t(std::max(0, item->unscaledX()) & 0xFFFF));
        w.u16(uint16_t(std::max(0, item->unscaledY()) & 0xFFFF));
        w.bytes(extraBytes(item));
        if (debug)
            qDebug().nospace() << "id = " << item->kind() << ", " << QPoint(item->unscaledX(), item->unscaledY());
    }
    writeVarint(w, int(connections.size()));
    for (const GraphPlanConnection& c : connections) {
        // Node indices need no such test: the node count was limited above.
        if (c.fromPort > kMaxVarint || c.toPort > kMaxVarint)
            return fail(persistText("connection port beyond %1").arg(kMaxVarint));
        for (int v : {c.from, c.fromPort, c.to, c.toPort})
            writeVarint(w, v);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        // No null test is needed: the first loop has refused nodes without an item.
        const AtkNodeItem* item = itemOf(nodes[i]);
        // A title equal to the item's caption costs one length of 0 instead of the text.
        if (item->title() == item->caption()) {
            writeVarint(w, 0);
            continue;
        }
        const QByteArray title = item->title().toUtf8();
        if (title.size() > kMaxVarint)
            return fail(persistText("title of node %1 is %2 bytes, a configuration file holds at most %3")
                            .arg(i).arg(title.size()).arg(kMaxVarint));
        writeVarint(w, title.size());
        w.bytes(title);
    }
    // The length leaves out the 2 bytes of tag and its own 2: 104 bytes in out give 100.
    const int length = out.size() - 4;
    if (length > kMaxBlockLength)
        return fail(persistText("graph block of %1 bytes, a configuration file holds at most %2")
                        .arg(length).arg(kMaxBlockLength));
    w.patchU16(2, uint16_t(length));
    *block = out;
    return true;
}

bool AudioToolkitGraphViewContext::writeGraphBlock(QIODevice* device, QString* error) const
{
    // The block is complete before the device is touched, so a graph that exceeds a limit writes
    // no bytes.
    QByteArray block;
    if (!graphBlock(&block, error))
        return false;
    // A short write counts as failure, though part of the block may then be on the device.
    if (!device || device->write(block) != block.size()) {
        if (error)
            *error = persistText("graph block could not be written");
        return false;
    }
    return true;
}
