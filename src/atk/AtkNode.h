#pragma once

#include "atk/AtkConnection.h"
#include "atk/AtkNodeBuffer.h"
#include "atk/AtkSampleFormat.h"

#include <memory>
#include <vector>

class QString;
class QWidget;

namespace atk {

class AtkNodeItemHooks;
class AtkNodeParam;
struct NodeKindSpec;
struct NodeShape;

// One node of an audio-toolkit graph: a kind, fixed input and output ports with a
// format and a connection record each, and the block buffers of a run. Nodes carry
// no audio here; what matters is their structure and their parameter set.
class AtkNode
{
public:
    static constexpr int kFramesPerBlock = 512;

    AtkNode(int typeId, int inputCount, int outputCount);
    AtkNode(const AtkNode&) = delete;
    AtkNode& operator=(const AtkNode&) = delete;
    virtual ~AtkNode();

    int typeId() const { return m_typeId; }
    int inputCount() const { return int(m_inputs.size()); }
    int outputCount() const { return int(m_outputs.size()); }
    int framesPerBlock() const { return m_framesPerBlock; }

    // Links outPort of this node to inPort of target. Refused (false, nothing changed)
    // when a port does not exist or either port is already taken.
    bool connect(int outPort, AtkNode* target, int inPort);
    void disconnectInput(int port);
    void disconnectOutput(int port);
    void disconnectAll();
    // Port accessors throw std::out_of_range for a port that does not exist.
    AtkConnection inputConnection(int port) const { return m_inputs.at(size_t(port)); }
    AtkConnection outputConnection(int port) const { return m_outputs.at(size_t(port)); }
    bool allInputsConnected() const;
    bool allOutputsConnected() const;

    AtkSampleFormat inputFormat(int port) const { return m_inputFormats.at(size_t(port)); }
    AtkSampleFormat outputFormat(int port) const { return m_outputFormats.at(size_t(port)); }
    void setInputFormat(int port, const AtkSampleFormat& format) { m_inputFormats.at(size_t(port)) = format; }
    void setOutputFormat(int port, const AtkSampleFormat& format) { m_outputFormats.at(size_t(port)) = format; }
    // Empty for an input port that reads its upstream buffer unchanged.
    std::shared_ptr<AtkNodeBuffer> inputBuffer(int port) const { return m_inputBuffers.at(size_t(port)); }
    std::shared_ptr<AtkNodeBuffer> outputBuffer(int port) const { return m_outputBuffers.at(size_t(port)); }

    AtkNodeItemHooks* item() const { return m_item; }
    void setItem(AtkNodeItemHooks* item) { m_item = item; }

    void prepareInputs();
    void allocateOutputs();

    virtual bool init();
    virtual void applyParams() {}
    virtual bool process() { return true; }
    virtual bool finish() { return true; }
    virtual void showEditor() {}
    virtual int groupId() const { return 0; }
    virtual void setGroupId(int) {}
    virtual void setName(const QString&) {}
    virtual QWidget* editorWidget() { return nullptr; }
    // No kind hands its parameter set out through here.
    virtual AtkNodeParam* param() const { return nullptr; }

protected:
    // The ports and formats of a kind's row, given what its constructor arguments decide.
    AtkNode(const NodeKindSpec& kindRow, const NodeShape& shape);

private:
    // Frees one end and the matching record of its peer; peer and port stay readable.
    static void unlink(AtkConnection& mine, bool onOutput);

    int m_typeId = 0;
    std::vector<AtkConnection> m_inputs;
    std::vector<AtkConnection> m_outputs;
    std::vector<AtkSampleFormat> m_inputFormats;
    std::vector<AtkSampleFormat> m_outputFormats;
    std::vector<std::shared_ptr<AtkNodeBuffer>> m_inputBuffers;
    std::vector<std::shared_ptr<AtkNodeBuffer>> m_outputBuffers;
    AtkNodeItemHooks* m_item = nullptr;
    int m_framesPerBlock = kFramesPerBlock;
};

} // namespace atk
