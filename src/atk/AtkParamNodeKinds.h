/*
 * Declares the node classes that own a parameter set, each binding a kind's table row to the set
 * type that AtkParamNode creates. Constructor arguments split two ways: port counts and widths go
 * into the NodeShape, while the rest is forwarded to the set after the context and the node. Some
 * values, such as the crossover's output count, go to both. Kinds that need nothing beyond a
 * context come from a macro, those with a single bit width share AtkWidthParamNode, and the others
 * are written out. Several classes also keep their arguments so that they can be read back later.
 */
#pragma once

#include "atk/AtkParamNode.h"
#include "atk/params/AtkCodecParams.h"
#include "atk/params/AtkDynamicParams.h"
#include "atk/params/AtkEQParam.h"
#include "atk/params/AtkWdrcParam.h"
#include "atk/params/AtkTableParams.h"

#include <utility>

namespace atk {

// Kinds with a parameter set and fixed 16-bit ports: the class, its row and its set.
#define ATK_PARAM_NODE(Class, Kind, Param)                                                                        \
    class Class final : public AtkParamNode<Param>                                                                \
    {                                                                                                             \
    public:                                                                                                       \
        explicit Class(AtkNodeContext* context) : AtkParamNode(context, AtkNodeKind::Kind, {}) {}                 \
    };

// An empty shape is enough for these kinds because their rows fix both port counts and use only
// the S16 rule, which ignores the width.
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
ATK_PARAM_NODE(AtkHowlingPitchShiftNode, HowlingPitchShift, AtkNodeHowlingPitchShiftParam)
ATK_PARAM_NODE(AtkAdcPgaNode, AdcPga, AtkNodeAdcPgaParam)
ATK_PARAM_NODE(AtkAdcPga2Node, AdcPga2, AtkNodeAdcPga2Param)

#undef ATK_PARAM_NODE

// Filter flag: 1 low-pass, 0 high-pass.
class AtkLowHighPassNode final : public AtkParamNode<AtkNodeLowHighPassParam>
{
public:
    // The flag is handed to the set only; the node keeps no copy.
    AtkLowHighPassNode(AtkNodeContext* context, int lowPass)
        : AtkParamNode(context, AtkNodeKind::LowHighPass, {}, lowPass) {}
};

// Kinds whose ports follow one bit width (2: 16-bit, 4: 32-bit) and that keep it.
template <class ParamT>
class AtkWidthParamNode : public AtkParamNode<ParamT>
{
public:
    int bitWidth() const { return m_bitWidth; }

protected:
    // The base is named with its template argument because it depends on ParamT, so its short name
    // would not be found here. The one width serves both sides, and the zero counts are ignored as
    // long as the kind's row fixes its port counts.
    template <class... ParamArgs>
    AtkWidthParamNode(AtkNodeContext* context, AtkNodeKind kind, int bitWidth, ParamArgs&&... paramArgs)
        : AtkParamNode<ParamT>(context, kind, {0, 0, bitWidth, bitWidth}, std::forward<ParamArgs>(paramArgs)...),
          m_bitWidth(bitWidth)
    {
    }

private:
    // Set only after the base has built the parameter set, which receives the node pointer at that
    // point. A set constructor must therefore not read the width through the node; it has to come
    // as an argument.
    int m_bitWidth;
};

class AtkChannelSwapNode final : public AtkWidthParamNode<AtkNodeChannelSwapParam>
{
public:
    // Its row uses the ByWidth rule, so a width other than 2 or 4 gives the mono 16-bit default,
    // not stereo.
    AtkChannelSwapNode(AtkNodeContext* context, int bitWidth)
        : AtkWidthParamNode(context, AtkNodeKind::ChannelSwap, bitWidth) {}
};

class AtkGainNode final : public AtkWidthParamNode<AtkNodeGainParam>
{
public:
    AtkGainNode(AtkNodeContext* context, int bitWidth) : AtkWidthParamNode(context, AtkNodeKind::Gain, bitWidth) {}
};

class AtkTunningEQNode final : public AtkWidthParamNode<AtkNodeTunningEQParam>
{
public:
    // The trailing 3 is not a port setting: it passes through to the parameter set's constructor.
    AtkTunningEQNode(AtkNodeContext* context, int bitWidth)
        : AtkWidthParamNode(context, AtkNodeKind::TunningEQ, bitWidth, 3) {}
};

class AtkSplitGainNode final : public AtkWidthParamNode<AtkNodeSplitGainParam>
{
public:
    AtkSplitGainNode(AtkNodeContext* context, int bitWidth)
        : AtkWidthParamNode(context, AtkNodeKind::SplitGain, bitWidth, 2) {}
};

class AtkSteroMixNode final : public AtkWidthParamNode<AtkNodeSteroMixParam>
{
public:
    // Unlike the other width kinds here, its row uses ByWidthElse32, so any width but 2 gives
    // 32-bit ports.
    AtkSteroMixNode(AtkNodeContext* context, int bitWidth)
        : AtkWidthParamNode(context, AtkNodeKind::SteroMix, bitWidth, 2) {}
};

class AtkCrossOverNode final : public AtkParamNode<AtkNodeCrossOverParam>
{
public:
    // The same count sizes the output ports and the set, which keeps the two in step: 3 gives
    // three outputs and a set built for 3.
    AtkCrossOverNode(AtkNodeContext* context, int outputCount)
        : AtkParamNode(context, AtkNodeKind::CrossOver, {0, outputCount, 0, 0}, outputCount) {}
};

class AtkMixerNode final : public AtkParamNode<AtkNodeMixerParam>
{
public:
    // Input and output widths are independent: inWidth 2, outWidth 4 and inputCount 3 describe
    // three 16-bit inputs mixed into one 32-bit output. The count also goes to the set, so ports
    // and parameters agree.
    AtkMixerNode(AtkNodeContext* context, int inWidth, int outWidth, int inputCount)
        : AtkParamNode(context, AtkNodeKind::Mixer, {inputCount, 0, inWidth, outWidth}, inputCount),
          m_inWidth(inWidth), m_outWidth(outWidth), m_inputCount(inputCount) {}
    int inWidth() const { return m_inWidth; }
    int outWidth() const { return m_outWidth; }
    int inputCount() const { return m_inputCount; }

private:
    int m_inWidth, m_outWidth, m_inputCount;
};

// Value type 0: levels 0..30, default 27; value type 1: 0..3, default 1. Any other
// type is refused with std::invalid_argument.
class AtkDacPgaNode final : public AtkParamNode<AtkNodeDacPgaParam>
{
public:
    // Both limits are computed while the base's arguments are evaluated, so a refused type throws
    // before any part of the node or its set is built. Type 0 hands the set 30 and 27, type 1
    // hands it 3 and 1.
    AtkDacPgaNode(AtkNodeContext* context, int valueType)
        : AtkParamNode(context, AtkNodeKind::DacPga, {}, maxLevel(valueType), defaultLevel(valueType)),
          m_valueType(valueType) {}
    int valueType() const { return m_valueType; }

    // Static because the constructor calls it before the object exists.
    static int maxLevel(int valueType);
    static int defaultLevel(int valueType);

private:
    int m_valueType;
};

// Dynamic EQ: 1..2 sections (the count is bounded by the set); its second input is 32-bit.
class AtkDynamicEQNode final : public AtkParamNode<AtkNodeDynamicEQParam>
{
public:
    // The section count does not affect the ports; the row fixes them at two inputs and one
    // output.
    AtkDynamicEQNode(AtkNodeContext* context, int segmentCount)
        : AtkParamNode(context, AtkNodeKind::DynamicEQ, {}, segmentCount) {}
};

// Dynamic EQ with up to four peaking or shelving sections.
class AtkDynamicEQProNode final : public AtkParamNode<AtkNodeDynamicEQProParam>
{
public:
    AtkDynamicEQProNode(AtkNodeContext* context, int segmentCount)
        : AtkParamNode(context, AtkNodeKind::DynamicEQPro, {}, segmentCount) {}
};

// The dynamic range compressor; the curve-range record goes to its set.
class AtkDRCNode final : public AtkParamNode<AtkNodeWDRCParam>
{
public:
    // Without a range the set receives a DrcCurveRange initialised from empty braces.
    explicit AtkDRCNode(AtkNodeContext* context, const DrcCurveRange& range = {})
        : AtkParamNode(context, AtkNodeKind::DRC, {}, range) {}
};

// The parametric EQ: a 16- or 32-bit input (by width), 32-bit output.
class AtkEQNode final : public AtkParamNode<AtkNodeEQParam>
{
public:
    // The 4 states the output width, though the row's S32 rule would give 32-bit whatever it said.
    // On the input, width 2 selects 16-bit and any other width 32-bit.
    AtkEQNode(AtkNodeContext* context, int inWidth, int segmentCount, bool highLowPass)
        : AtkParamNode(context, AtkNodeKind::EQ, {0, 0, inWidth, 4}, segmentCount, highLowPass), m_inWidth(inWidth),
          m_segmentCount(segmentCount), m_highLowPass(highLowPass) {}
    int inWidth() const { return m_inWidth; }
    // What the graph files store of the node: its point count and the pass-filter flag.
    int segmentCount() const { return m_segmentCount; }
    bool highLowPass() const { return m_highLowPass; }
    // The EQ editor dialog on channel 17 around the chart, its strip and its two views.
    void showEditor() override;

private:
    // Copies of the constructor arguments; nothing in this class changes them afterwards.
    int m_inWidth;
    int m_segmentCount;
    bool m_highLowPass;
};

} // namespace atk
