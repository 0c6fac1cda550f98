#pragma once

#include "atkui/GraphCanvas.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

class AtkNodeItem;
class GlobalModel;
class ModeContext;
class QIODevice;
class QJsonArray;
class QJsonDocument;
class QJsonObject;

namespace atk {
class AtkNodeContext;
}

namespace atkui {
struct GraphPlan;
}

// Everything behind one mode tab of the audio-toolkit editor: the mode, its node graph,
// the canvas scene and the view that is the tab page. The node factory and the two
// stored forms of the graph (JSON and the configuration file's graph block) live here.
class AudioToolkitGraphViewContext
{
public:
    // controller: what the graph's parameter sets send through and whose device version
    // the EQ kinds read; null means the process-wide one.
    explicit AudioToolkitGraphViewContext(std::shared_ptr<ModeContext> mode, GlobalModel* controller = nullptr);
    AudioToolkitGraphViewContext(const AudioToolkitGraphViewContext&) = delete;
    AudioToolkitGraphViewContext& operator=(const AudioToolkitGraphViewContext&) = delete;
    // The scene goes first (items, then their nodes' parameter sets, which still reach
    // the graph and the mode), then the graph and the mode, then the view.
    ~AudioToolkitGraphViewContext();

    const std::shared_ptr<ModeContext>& mode() const { return m_mode; }
    const std::shared_ptr<atk::AtkNodeContext>& graph() const { return m_graph; }
    AudioToolkitGraphicsView* view() const { return m_view; }
    AudioToolkitScene* scene() const { return m_scene; }

    // The node factory: an unpositioned item, not on the scene, whose node is already in
    // the graph. Null for an unknown kind or a refused segment count.
    AtkNodeItem* createNodeItem(int kind, int extraLen, const unsigned char* extra, const QJsonArray* extraJson);
    // The segment count from the stored extra data, else from the dialog (-1: cancelled).
    // highLowPass, when given, starts from the device version (at least 1.0.0.2).
    int askSegmentCount(int defaultCount, int min, int max, int extraLen, const unsigned char* extra,
                        const QJsonArray* extraJson, bool offerHighLowPass, bool* highLowPass);

    // Every node leaves the graph through the scene; the items stay on the scene.
    void clearGraph();
    // Every value of the mode back to its default, then sent to the device.
    void resetModeValues();

    QJsonObject dumpGraph() const;
    // Replaces the graph by the document's, only when the whole document is good; false
    // (with a warning) leaves the graph as it was.
    bool loadGraph(const QJsonDocument& doc);
    // Appends one graph block. A graph the block cannot hold (16-bit length, varints up
    // to 32767) writes nothing and gives false with *error set.
    bool writeGraphBlock(QIODevice* device, QString* error = nullptr) const;
    // The block for this graph; false with *error when it cannot be represented.
    bool graphBlock(QByteArray* block, QString* error = nullptr) const;
    // Reads one block body data[*pos, end) and adds its graph; nothing is added and
    // false is returned unless the whole body is good. *pos ends after what was read.
    bool readGraphBlock(const unsigned char* data, int* pos, int end);

    void dumpNodeExtra(QJsonObject& node, AtkNodeItem* item) const;
    void writeNodeExtra(QIODevice* device, AtkNodeItem* item) const;

    // The segment count an item's node was made with; -1 for kinds that store none.
    static int segmentCount(const AtkNodeItem* item);

private:
    void installHandlers();
    // Builds the planned nodes aside, then (replace) removes the current ones, and puts
    // the new ones on the scene with their connections. False when a segment count was
    // refused: everything made is taken back and the graph is as it was.
    bool applyPlan(const atkui::GraphPlan& plan, bool replace);
    AtkNodeItem* createWithCount(int kind, int count, bool highLowPass);
    // A node the user adds gets a group id no other parameter set of the mode has: the
    // file written from the mode holds one item per group id.
    void giveOwnGroupId(AtkNodeItem* item) const;
    bool deviceAllowsHighLowPass() const;
    void warnUnknownNodes() const;

    std::shared_ptr<ModeContext> m_mode;
    std::shared_ptr<atk::AtkNodeContext> m_graph;
    QPointer<AudioToolkitGraphicsView> m_view;
    AudioToolkitScene* m_scene = nullptr;
    GlobalModel* m_controller = nullptr;
};
