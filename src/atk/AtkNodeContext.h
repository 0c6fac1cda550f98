#pragma once

#include "comm/DeviceChannels.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class GlobalModel;
class ModeContext;
class ValueRegistry;

namespace atk {

class AtkNode;
class AtkNodeRunThread;

// The nodes of one mode's graph, in creation order (the order of the graph files),
// and the run of that graph. Held by std::shared_ptr.
class AtkNodeContext
{
public:
    // A stop waits this long for the run thread before giving up on it.
    static constexpr int kStopPollMs = 100;
    static constexpr int kStopWaitMaxMs = 10000;

    // controller: what the parameter sets send through; null means the process-wide one.
    // A null mode is replaced by an empty one of its own.
    explicit AtkNodeContext(std::shared_ptr<ModeContext> mode, GlobalModel* controller = nullptr);
    AtkNodeContext(const AtkNodeContext&) = delete;
    AtkNodeContext& operator=(const AtkNodeContext&) = delete;
    // Stops a running graph first: the thread iterates these nodes.
    ~AtkNodeContext();

    const std::shared_ptr<ModeContext>& mode() const { return m_mode; }
    ValueRegistry* valueRegistry() const;
    GlobalModel* controller() const;
    const std::vector<std::shared_ptr<AtkNode>>& nodes() const { return m_nodes; }

    // Makes a node of kind T from its constructor arguments (the kinds with a
    // parameter set get this context first) and appends it to the graph.
    template <class T, class... Args>
    std::shared_ptr<T> createNode(Args&&... args)
    {
        std::shared_ptr<T> node;
        if constexpr (std::is_constructible_v<T, AtkNodeContext*, Args...>)
            node = std::make_shared<T>(this, std::forward<Args>(args)...);
        else
            node = std::make_shared<T>(std::forward<Args>(args)...);
        addNode(node);
        return node;
    }

    void addNode(std::shared_ptr<AtkNode> node);
    void removeNode(const std::shared_ptr<AtkNode>& node);

    // Checks the graph, orders it and starts a run; false with *error set when the
    // graph cannot run, false with *error untouched when it already runs.
    bool start(QString* error);
    bool stop();
    bool isRunning() const { return m_runThread != nullptr; }
    AtkNodeRunThread* runThread() const { return m_runThread; }

    // Kahn order of a fully connected graph; fewer nodes than the graph holds means a cycle.
    std::vector<AtkNode*> processingOrder() const;

private:
    std::shared_ptr<ModeContext> m_mode;
    GlobalModel* m_controller = nullptr;
    std::vector<std::shared_ptr<AtkNode>> m_nodes;
    AtkNodeRunThread* m_runThread = nullptr;
};

} // namespace atk
