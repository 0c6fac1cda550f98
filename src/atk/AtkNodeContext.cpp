#include "atk/AtkNodeContext.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeRunThread.h"
#include "comm/ThreadJoin.h"
#include "model/GlobalModel.h"
#include "values/ModeContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace atk {

AtkNodeContext::AtkNodeContext(std::shared_ptr<ModeContext> mode, GlobalModel* controller)
    : m_mode(mode ? std::move(mode) : std::make_shared<ModeContext>(0, QString())), m_controller(controller)
{
    // A graph without a mode of its own still gets a registry: its parameter sets need one.
}

AtkNodeContext::~AtkNodeContext()
{
    stop();
}

ValueRegistry* AtkNodeContext::valueRegistry() const
{
    return m_mode ? m_mode->registry() : nullptr;
}

GlobalModel* AtkNodeContext::controller() const
{
    return m_controller ? m_controller : GlobalModel::instance();
}

void AtkNodeContext::addNode(std::shared_ptr<AtkNode> node)
{
    if (node)
        m_nodes.push_back(std::move(node));
}

void AtkNodeContext::removeNode(const std::shared_ptr<AtkNode>& node)
{
    m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
}

std::vector<AtkNode*> AtkNodeContext::processingOrder() const
{
    std::deque<AtkNode*> queue;
    std::unordered_map<AtkNode*, int> pending;
    for (const auto& node : m_nodes) {
        if (node->inputCount() == 0)
            queue.push_back(node.get());
        pending[node.get()] = node->inputCount();
    }
    std::vector<AtkNode*> order;
    while (!queue.empty()) {
        AtkNode* node = queue.front();
        queue.pop_front();
        qDebug().nospace() << " p " << static_cast<const void*>(node);
        order.push_back(node);
        for (int port = 0; port < node->outputCount(); ++port) {
            const AtkConnection out = node->outputConnection(port);
            auto it = out.connected() ? pending.find(out.peer) : pending.end();
            // A peer outside this graph is not ordered.
            if (it != pending.end() && --it->second == 0)
                queue.push_back(out.peer);
        }
    }
    return order;
}

bool AtkNodeContext::start(QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (m_nodes.empty())
        return fail(QObject::tr("Empty graph"));

    bool unconnected = false;
    for (const auto& node : m_nodes) {
        if (!node->allInputsConnected() || !node->allOutputsConnected()) {
            qDebug().nospace() << " node " << static_cast<const void*>(node.get()) << " not connected";
            unconnected = true;
        }
    }
    if (unconnected)
        return fail(QObject::tr("Not all input/output connected"));

    const std::vector<AtkNode*> order = processingOrder();
    if (order.size() < m_nodes.size())
        return fail(QObject::tr("Circle found"));

    if (m_runThread)
        return false;
    m_runThread = new AtkNodeRunThread(order);
    // Ending the program while a graph runs stops it first. The thread object is
    // the context of the connection, so it goes when the run is stopped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_runThread, [this] { stop(); });
    m_runThread->start();
    return true;
}

bool AtkNodeContext::stop()
{
    if (!m_runThread)
        return true;
    m_runThread->requestInterruption();
    if (!joinThread(m_runThread, kStopPollMs, kStopWaitMaxMs)) {
        // Deleting a running QThread aborts the process; leave it to end on its own.
        qWarning() << "graph run thread did not stop in time";
        m_runThread = nullptr;
        return true;
    }
    // Finished and joined: nothing of the thread runs any more.
    delete m_runThread;
    m_runThread = nullptr;
    return true;
}

} // namespace atk
