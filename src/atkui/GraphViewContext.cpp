/*
 * Ties the drawn graph to its nodes: the context creates scene, view and graph, and the handlers
 * it installs turn scene requests into changes of atk nodes. New items come from createNodeItem,
 * which finds a segment count where the kind needs one and has createWithCount build item and node
 * together. Loading hands applyPlan a plan that connectionsFit has accepted, and applyPlan makes
 * all new items before it touches the old ones. An item keeps its segment count in its data, where
 * segmentCount finds it again for saving.
 */
#include "atkui/GraphViewContext.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atkui/AtkItemKind.h"
#include "atkui/AtkNodeFactory.h"
#include "atkui/EnterSegmentCountDialog.h"
#include "atkui/GraphPlan.h"
#include "atkui/NodeItems.h"
#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>

#include <set>
#include <utility>

namespace {

// Where an item keeps the segment count its node was made with.
constexpr int kSegmentCountKey = 0x5343;

QString contextText(const char* text)
{
    return QCoreApplication::translate("AudioToolkitGraphViewContext", text);
}

AtkNodeItem* itemOf(const std::shared_ptr<atk::AtkNode>& node)
{
    return node ? dynamic_cast<AtkNodeItem*>(node->item()) : nullptr;
}

} // namespace

namespace atkui {

// An output and an input each carry at most one connection. Given 0:0 -> 1:0 and 0:0 -> 2:0, the
// second insert of output (0, 0) fails and the plan is refused.
bool connectionsFit(const GraphPlan& plan)
{
    const int n = int(plan.nodes.size());
    std::set<std::pair<int, int>> outputs, inputs;
    for (const GraphPlanConnection& c : plan.connections) {
        if (c.from < 0 || c.from >= n || c.to < 0 || c.to >= n)
            return false;
        const AtkItemKindSpec* from = itemKindSpec(plan.nodes[size_t(c.from)].kind);
        const AtkItemKindSpec* to = itemKindSpec(plan.nodes[size_t(c.to)].kind);
        if (!from || !to || c.fromPort < 0 || c.fromPort >= from->outputCount || c.toPort < 0
            || c.toPort >= to->inputCount)
            return false;
        if (!outputs.insert({c.from, c.fromPort}).second || !inputs.insert({c.to, c.toPort}).second)
            return false;
    }
    return true;
}

} // namespace atkui

using namespace atkui;

AudioToolkitGraphViewContext::AudioToolkitGraphViewContext(std::shared_ptr<ModeContext> mode,
                                                           GlobalModel* controller)
    : m_mode(std::move(mode)), m_controller(controller)
{
    m_graph = std::make_shared<atk::AtkNodeContext>(m_mode, controller);
    m_scene = new AudioToolkitScene();
    m_view = new AudioToolkitGraphicsView(m_scene);
    const double s = uiScaleFactor();
    m_scene->setSceneRect(0, 0, 5000 * s, 5000 * s);
    installHandlers();
}

// Deleting the scene drops its handlers before its items, so item teardown does not come back
// through the remove handler.
AudioToolkitGraphViewContext::~AudioToolkitGraphViewContext()
{
    // Items release their nodes and the nodes' parameter sets leave the mode's registry
    // while graph and mode are still here.
    delete m_scene;
    m_scene = nullptr;
    m_graph.reset();
    m_mode.reset();
    delete m_view.data();
}

void AudioToolkitGraphViewContext::installHandlers()
{
    // No stored count is passed, so a kind with segments opens the dialog; the result is null when
    // the user cancels.
    m_scene->setCreateNodeHandler([this](int kind) {
        AtkNodeItem* item = createNodeItem(kind, 0, nullptr, nullptr);
        if (item) {
            giveOwnGroupId(item);
            item->refreshTitle();
        }
        return item;
    });
    m_scene->setRemoveNodeHandler([this](AtkNodeItem* item) {
        if (!item || !item->node())
            return;
        // Connections go first, so that no peer is left pointing at a node the graph has dropped.
        item->node()->disconnectAll();
        m_graph->removeNode(item->node());
    });
    m_scene->setConnectHandler([](ConnCircleItem* from, ConnCircleItem* to) {
        if (!from || !to || !from->nodeItem() || !to->nodeItem())
            return;
        const auto& source = from->nodeItem()->node();
        const auto& target = to->nodeItem()->node();
        if (source && target)
            source->connect(from->index(), target.get(), to->index());
    });
    m_scene->setDisconnectHandler([](ConnCircleItem* from, ConnCircleItem*) {
        // The output end is enough to find the connection, as an output carries one.
        if (from && from->nodeItem() && from->nodeItem()->node())
            from->nodeItem()->node()->disconnectOutput(from->index());
    });
    m_scene->setEditableHandler([this] { return !m_graph->isRunning(); });
}

bool AudioToolkitGraphViewContext::deviceAllowsHighLowPass() const
{
    GlobalModel* controller = m_graph->controller();
    if (!controller)
        return false;
    const EQVer version = controller->versions()[controller->currentChannel()];
    return !(version < EQVer{1, 0, 0, 2});
}

// Takes the count from the first source present: stored bytes, then JSON, then the dialog. A
// cancelled dialog gives -1, which createNodeItem treats as a refusal. min and max apply to the
// dialog's box.
int AudioToolkitGraphViewContext::askSegmentCount(int defaultCount, int min, int max, int extraLen,
                                                  const unsigned char* extra, const QJsonArray* extraJson,
                                                  bool offerHighLowPass, bool* highLowPass)
{
    // With a stored count there is no dialog to ask, so the device version decides; an accepted
    // dialog's answer replaces it below.
    if (highLowPass)
        *highLowPass = deviceAllowsHighLowPass();
    if (extraLen != 0)
        return extra ? int(extra[0]) : -1;
    if (extraJson && !extraJson->isEmpty())
        return extraJson->at(0).toInt();
    EnterSegmentCountDialog dialog(defaultCount, min, max, nullptr, offerHighLowPass);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return -1;
    if (highLowPass)
        *highLowPass = dialog.isHighLowPassEnabled();
    // Includes the two pass sections: 8 segments with the box ticked give 10, and that total is
    // what later gets stored.
    return dialog.segmentCount();
}

AtkNodeItem* AudioToolkitGraphViewContext::createNodeItem(int kind, int extraLen, const unsigned char* extra,
                                                          const QJsonArray* extraJson)
{
    const AtkNodeFactoryRow* row = nodeFactoryRow(kind);
    // createWithCount dereferences both table rows without a test, so both must exist.
    if (!row || !itemKindSpec(kind))
        return nullptr;
    int count = 0;
    bool highLowPass = false;
    if (const SegmentCountRule* rule = row->segments) {
        count = askSegmentCount(rule->defaultCount, rule->min, rule->max, extraLen, extra, extraJson,
                                rule->offerHighLowPass, rule->offerHighLowPass ? &highLowPass : nullptr);
        if (count < 0)
            return nullptr;
    }
    return createWithCount(kind, count, highLowPass);
}

AtkNodeItem* AudioToolkitGraphViewContext::createWithCount(int kind, int count, bool highLowPass)
{
    const AtkItemKindSpec& kindRow = *itemKindSpec(kind);
    const AtkNodeFactoryRow& row = *nodeFactoryRow(kind);
    auto* item = new AtkNodeItem(QString::fromUtf8(kindRow.caption), kind, itemKindFill(kind), itemKindBorder(kind),
                                 kindRow.width, kindRow.height, kindRow.inputCount, kindRow.outputCount, kindRow.embedEditor);
    // The letters end at the terminating zero, so their string sets how many ports get a label.
    for (int i = 0; kindRow.inputLetters[i]; ++i)
        item->setInputLabel(i, QString(QLatin1Char(kindRow.inputLetters[i])));
    for (int i = 0; kindRow.outputLetters[i]; ++i)
        item->setOutputLabel(i, QString(QLatin1Char(kindRow.outputLetters[i])));
    item->setNode(row.make(*m_graph, count, highLowPass));
    // Set for kinds with segments alone, which is how segmentCount tells them from the rest.
    if (row.segments)
        item->setData(kSegmentCountKey, count);
    return item;
}

// The registry holds the new node's own parameter set as well, so alike counts it too. With ids 0,
// 1 and 3 in use and a new node at 0, alike is 2 and the node gets id 2.
void AudioToolkitGraphViewContext::giveOwnGroupId(AtkNodeItem* item) const
{
    const auto& node = item->node();
    if (!node)
        return;
    // Kinds without a parameter set ignore setGroupId.
    const int own = node->groupId();
    std::set<int> used;
    int alike = 0;
    for (const auto& group : m_mode->registry()->groups()) {
        used.insert(group->id());
        if (group->id() == own)
            ++alike;
    }
    // The first new node keeps the factory's 0; each later one the lowest free id.
    if (alike <= 1)
        return;
    int id = 1;
    while (used.count(id))
        ++id;
    node->setGroupId(id);
}

int AudioToolkitGraphViewContext::segmentCount(const AtkNodeItem* item)
{
    const QVariant count = item ? item->data(kSegmentCountKey) : QVariant();
    return count.isValid() ? count.toInt() : -1;
}

void AudioToolkitGraphViewContext::clearGraph()
{
    // A copy, because removing nodes changes the list being walked.
    const auto nodes = m_graph->nodes();
    for (const auto& node : nodes) {
        if (AtkNodeItem* item = itemOf(node))
            m_scene->removeNode(item);
        else
            m_graph->removeNode(node);
    }
}

void AudioToolkitGraphViewContext::resetModeValues()
{
    if (GlobalModel* controller = m_graph->controller())
        controller->resetMode(DeviceChannel::kAudioToolkit, m_mode.get());
}

void AudioToolkitGraphViewContext::warnUnknownNodes() const
{
    Prompt::instance().warning(nullptr, contextText("found unknown nodes"),
                               contextText("found unknown nodes in config file, you may need to upgrade current software"));
}

bool AudioToolkitGraphViewContext::applyPlan(const GraphPlan& plan, bool replace)
{
    // Taken before any new node is made, so it names just the old ones.
    const auto previous = m_graph->nodes();
    std::vector<AtkNodeItem*> made;
    made.reserve(plan.nodes.size());
    for (const GraphPlanNode& n : plan.nodes) {
        // -1 turns into 255 here, but the length 0 passed with it keeps the byte from being used.
        const unsigned char stored = (unsigned char)(n.segmentCount);
        AtkNodeItem* item = createNodeItem(n.kind, n.segmentCount >= 0 ? 1 : 0, &stored, nullptr);
        if (!item) {
            // A refused segment count: take back what was made; the graph is as it was.
            for (AtkNodeItem* m : made) {
                // The item is not in a scene yet, so it is deleted by hand, after the graph has
                // let go of its node.
                m_graph->removeNode(m->node());
                delete m;
            }
            warnUnknownNodes();
            return false;
        }
        // One title layout per node: the group id first, then the text it shows.
        if (n.hasGroupId && item->node())
            item->node()->setGroupId(n.groupId);
        // A stored title wins; otherwise a non-zero group id rebuilds the text, and id 0 leaves
        // the caption the item was made with.
        if (n.hasTitle)
            item->setTitle(n.title);
        else if (n.hasGroupId && item->node() && item->node()->groupId() != 0)
            item->refreshTitle();
        item->setPos(n.sceneX, n.sceneY);
        item->setUnscaledPos(n.unscaledX, n.unscaledY);
        made.push_back(item);
    }
    if (replace) {
        for (const auto& node : previous) {
            if (AtkNodeItem* item = itemOf(node))
                item->removeFromScene();
            else
                m_graph->removeNode(node);
        }
    }
    for (AtkNodeItem* item : made)
        m_scene->addItem(item);
    // Needs all items in place, since a connection may point either way in the list; connectPorts
    // also wires the nodes through the connect handler.
    for (const GraphPlanConnection& c : plan.connections)
        m_scene->connectPorts(made[size_t(c.from)], c.fromPort, made[size_t(c.to)], c.toPort);
    return true;
}
