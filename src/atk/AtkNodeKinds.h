#pragma once

#include "atk/AtkNode.h"
#include "atk/AtkNodeKind.h"

#include <memory>

namespace atk {

class AudioDeviceIO;

// A node class built from its kind's row.
class AtkKindNode : public AtkNode
{
public:
    const NodeKindSpec& kindRow() const { return *m_spec; }
    // The base behaviour, except for the kinds whose row says they allocate nothing.
    bool init() override;

protected:
    AtkKindNode(AtkNodeKind kind, const NodeShape& shape);

private:
    const NodeKindSpec* m_spec;
};

// The graph's ends hold a 2-channel device end that the graph never opens.
class AtkDeviceEndNode : public AtkKindNode
{
public:
    ~AtkDeviceEndNode() override;
    const std::shared_ptr<AudioDeviceIO>& device() const { return m_device; }
    int channels() const { return 2; }

protected:
    AtkDeviceEndNode(AtkNodeKind kind, bool isInput);

private:
    std::shared_ptr<AudioDeviceIO> m_device;
};

class AtkSourceNode final : public AtkDeviceEndNode
{
public:
    AtkSourceNode() : AtkDeviceEndNode(AtkNodeKind::Source, true) {}
};

class AtkSinkNode final : public AtkDeviceEndNode
{
public:
    AtkSinkNode() : AtkDeviceEndNode(AtkNodeKind::Sink, false) {}
};

class AtkMergeBandNode final : public AtkKindNode
{
public:
    AtkMergeBandNode(int bitWidth, int inputCount)
        : AtkKindNode(AtkNodeKind::MergeBand, {inputCount, 0, bitWidth, bitWidth}), m_bitWidth(bitWidth) {}
    int channels() const { return 2; }
    int bitWidth() const { return m_bitWidth; }

private:
    int m_bitWidth;
};

// Bit-width converters: no parameters, an information box as their editor.
class AtkClipNode final : public AtkKindNode
{
public:
    AtkClipNode() : AtkKindNode(AtkNodeKind::Clip, {}) {}
    int channels() const { return 2; }
    void showEditor() override;
};

class AtkExtNode final : public AtkKindNode
{
public:
    AtkExtNode() : AtkKindNode(AtkNodeKind::Ext, {}) {}
    int channels() const { return 2; }
    void showEditor() override;
};

class AtkDuplicationNode final : public AtkKindNode
{
public:
    AtkDuplicationNode(int bitWidth, int outputCount)
        : AtkKindNode(AtkNodeKind::Duplication, {0, outputCount, bitWidth, bitWidth}) {}
    int channels() const { return 2; }
};

} // namespace atk
