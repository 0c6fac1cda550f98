/*
 * Keeps a node's ports, links them to other nodes and sizes the block buffers of a run. A link is
 * stored twice, on the output port and on the peer's input port, and connect and unlink change
 * both records together. The port, format and buffer vectors have equal lengths and share one
 * index. Buffer sizes come from the formats, so the formats have to be final before prepareInputs
 * or allocateOutputs runs.
 */
#include "atk/AtkNode.h"

#include "atk/AtkNodeKind.h"

#include <algorithm>

namespace atk {

namespace {

int portCount(int fromRow, int fromArgs)
{
    // Only a kPortsFromArgs row takes the constructor's count; a negative result becomes 0 ports.
    return std::max(0, fromRow == kPortsFromArgs ? fromArgs : fromRow);
}

} // namespace

AtkNode::AtkNode(int typeId, int inputCount, int outputCount)
    : m_typeId(typeId),
      m_inputs(size_t(std::max(0, inputCount))),
      m_outputs(size_t(std::max(0, outputCount))),
      m_inputFormats(m_inputs.size(), kFormatDefault),
      m_outputFormats(m_outputs.size(), kFormatDefault),
      m_inputBuffers(m_inputs.size()),
      m_outputBuffers(m_outputs.size())
{
}

AtkNode::AtkNode(const NodeKindSpec& kindRow, const NodeShape& shape)
    : AtkNode(kindRow.typeId, portCount(kindRow.inputs, shape.inputCount), portCount(kindRow.outputs, shape.outputCount))
{
    for (int i = 0; i < inputCount(); ++i) {
        // Only the second input can have a rule of its own; Default there means it follows inRule
        // like the others.
        const PortFormatRule rule =
            (i == 1 && kindRow.secondInRule != PortFormatRule::Default) ? kindRow.secondInRule : kindRow.inRule;
        m_inputFormats[size_t(i)] = portFormat(rule, shape.inWidth);
    }
    for (auto& format : m_outputFormats)
        format = portFormat(kindRow.outRule, shape.outWidth);
}

AtkNode::~AtkNode() = default;

bool AtkNode::connect(int outPort, AtkNode* target, int inPort)
{
    if (!target || outPort < 0 || outPort >= outputCount() || inPort < 0 || inPort >= target->inputCount())
        return false;
    AtkConnection& out = m_outputs[size_t(outPort)];
    AtkConnection& in = target->m_inputs[size_t(inPort)];
    // A taken port is never silently re-linked: its old peer would still point here.
    if (out.connected() || in.connected())
        return false;
    in = {AtkConnection::OnInput, this, outPort};
    // Linking output 0 of A to input 1 of B stores {B, 1} on A and {A, 0} on B.
    out = {AtkConnection::OnOutput, target, inPort};
    return true;
}

void AtkNode::disconnectInput(int port)
{
    unlink(m_inputs.at(size_t(port)), false);
}

void AtkNode::disconnectOutput(int port)
{
    unlink(m_outputs.at(size_t(port)), true);
}

void AtkNode::unlink(AtkConnection& mine, bool onOutput)
{
    // A free port may still name an old peer whose port has since been linked to another node;
    // going on would free that newer link.
    if (!mine.connected())
        return;
    if (mine.peer) {
        auto& theirs = onOutput ? mine.peer->m_inputs : mine.peer->m_outputs;
        theirs.at(size_t(mine.peerPort)).state = AtkConnection::Free;
    }
    mine.state = AtkConnection::Free;
}

void AtkNode::disconnectAll()
{
    for (int i = 0; i < inputCount(); ++i)
        disconnectInput(i);
    for (int i = 0; i < outputCount(); ++i)
        disconnectOutput(i);
}

bool AtkNode::allInputsConnected() const
{
    // With no inputs the result is true, so a source node counts as fully connected.
    return std::all_of(m_inputs.begin(), m_inputs.end(), [](const AtkConnection& c) { return c.connected(); });
}

bool AtkNode::allOutputsConnected() const
{
    return std::all_of(m_outputs.begin(), m_outputs.end(), [](const AtkConnection& c) { return c.connected(); });
}

void AtkNode::allocateOutputs()
{
    // Each call makes new buffers; a shared_ptr taken earlier keeps the old block.
    for (int i = 0; i < outputCount(); ++i)
        m_outputBuffers[size_t(i)] =
            std::make_shared<AtkNodeBuffer>(m_outputFormats[size_t(i)].frameBytes() * m_framesPerBlock);
}

void AtkNode::prepareInputs()
{
    for (int i = 0; i < inputCount(); ++i) {
        const AtkConnection& in = m_inputs[size_t(i)];
        const AtkSampleFormat& mine = m_inputFormats[size_t(i)];
        // Unconnected ports never reach here through a graph start; treat them as unmatched.
        const bool same = in.connected() && in.peer && in.peer->outputFormat(in.peerPort) == mine;
        // Equal formats leave a null entry, as no conversion space is needed. Otherwise the port
        // gets one block in its own format: a 4-byte frame gives 4 * 512 = 2048 bytes.
        m_inputBuffers[size_t(i)] = same ? nullptr : std::make_shared<AtkNodeBuffer>(mine.frameBytes() * m_framesPerBlock);
    }
}

bool AtkNode::init()
{
    // Outputs exist before applyParams runs, so an override can rely on them. Input buffers are
    // left to prepareInputs.
    allocateOutputs();
    applyParams();
    return true;
}

} // namespace atk
