#pragma once

#include "atk/AtkParamNode.h"
#include "atk/params/AtkTableParams.h"

namespace atk {

// Kinds with a parameter set and fixed 16-bit ports: the class, its row and its set.
#define ATK_PARAM_NODE(Class, Kind, Param)                                                                        \
    class Class final : public AtkParamNode<Param>                                                                \
    {                                                                                                             \
    public:                                                                                                       \
        explicit Class(AtkNodeContext* context) : AtkParamNode(context, AtkNodeKind::Kind, {}) {}                 \
    };

ATK_PARAM_NODE(AtkReverbNode, Reverb, AtkNodeReverbParam)
ATK_PARAM_NODE(AtkDelaypNode, Delayp, AtkNodeDelaypParam)
ATK_PARAM_NODE(AtkPlateReverbNode, PlateReverb, AtkNodePlateReverbParam)
ATK_PARAM_NODE(AtkFilterReverbNode, FilterReverb, AtkNodeFilterReverbParam)
ATK_PARAM_NODE(AtkEchoNode, Echo, AtkNodeEchoParam)
ATK_PARAM_NODE(AtkNotchHowlingNode, NotchHowling, AtkNodeNotchHowlingParam)
ATK_PARAM_NODE(AtkPointSound360TDNode, PointSound360TD, AtkNodePointSound360TDParam)
ATK_PARAM_NODE(AtkNoiseGateNode, NoiseGate, AtkNodeNoiseGateParam)
ATK_PARAM_NODE(AtkVoiceChangerNode, VoiceChanger, AtkNodeVoiceChangerParam)
ATK_PARAM_NODE(AtkAutoTuneNode, AutoTune, AtkNodeAutoTuneParam)
ATK_PARAM_NODE(AtkVirtualBassNode, VirtualBass, AtkNodeVirtualBassParam)
ATK_PARAM_NODE(AtkVirtualBassClassicNode, VirtualBassClassic, AtkNodeVirtualBassClassicParam)
ATK_PARAM_NODE(AtkSurroundEffectNode, SurroundEffect, AtkNodeSurroundEffectParam)
ATK_PARAM_NODE(AtkPoint360TfNode, Point360Tf, AtkNodePoint360TfParam)
ATK_PARAM_NODE(AtkHarmonicExciterNode, HarmonicExciter, AtkNodeHarmonicExciterParam)

#undef ATK_PARAM_NODE

// Filter flag: 1 low-pass, 0 high-pass.
class AtkLowHighPassNode final : public AtkParamNode<AtkNodeLowHighPassParam>
{
public:
    AtkLowHighPassNode(AtkNodeContext* context, int lowPass)
        : AtkParamNode(context, AtkNodeKind::LowHighPass, {}, lowPass) {}
};

class AtkChannelSwapNode final : public AtkParamNode<AtkNodeChannelSwapParam>
{
public:
    AtkChannelSwapNode(AtkNodeContext* context, int bitWidth)
        : AtkParamNode(context, AtkNodeKind::ChannelSwap, {0, 0, bitWidth, bitWidth}), m_bitWidth(bitWidth) {}
    int bitWidth() const { return m_bitWidth; }

private:
    int m_bitWidth;
};

} // namespace atk
