#pragma once

#include "atk/AtkNodeKinds.h"

namespace atk {

// The EQ node's structure: its ports follow the input width (2: 16-bit in, otherwise
// 32-bit; always 32-bit out) and it keeps what the graph files store. Its parameter set
// is not attached yet, so it keeps its group id itself.
class AtkEQNode final : public AtkKindNode
{
public:
    AtkEQNode(int inWidth, int segmentCount, bool highLowPass)
        : AtkKindNode(AtkNodeKind::EQ, {0, 0, inWidth, inWidth}), m_inWidth(inWidth),
          m_segmentCount(segmentCount), m_highLowPass(highLowPass) {}
    int channels() const { return 2; }
    int inWidth() const { return m_inWidth; }
    int segmentCount() const { return m_segmentCount; }
    bool highLowPass() const { return m_highLowPass; }
    int groupId() const override { return m_groupId; }
    void setGroupId(int id) override { m_groupId = id; }

private:
    int m_inWidth;
    int m_segmentCount;
    bool m_highLowPass;
    int m_groupId = 0;
};

} // namespace atk
