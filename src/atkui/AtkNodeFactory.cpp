/*
 * Maps an item kind to the code that creates its node. Small template functions give the differing
 * constructors one common signature, so that a plain function pointer fits in each table row. A
 * caller looks up the row, uses its segment rule, if there is one, to settle the count, and then
 * calls the row's make function with the graph. The graph's createNode() does the actual creation.
 */
#include "atkui/AtkNodeFactory.h"

#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkItemKind.h"

#include <array>

namespace atkui {
namespace {

using atk::AtkNode;
using atk::AtkNodeContext;
using Made = std::shared_ptr<AtkNode>;

// The constructor arguments are part of the template, so the two run-time arguments are ignored.
// For example, fixed<AtkMergeBandNode, 4, 3> calls createNode<AtkMergeBandNode>(4, 3).
template <class T, int... Args>
Made fixed(AtkNodeContext& graph, int, bool)
{
    return graph.createNode<T>(Args...);
}

// The count is passed on unchecked, so the caller has to keep it within the limits of the row's
// rule. The filter flag has no effect here.
template <class T>
Made counted(AtkNodeContext& graph, int segmentCount, bool)
{
    return graph.createNode<T>(segmentCount);
}

// The width is fixed per kind, while the count and the filter flag come from the caller: 2 for the
// kind captioned 16->32, 4 for 32->32.
template <int InWidth>
Made eq(AtkNodeContext& graph, int segmentCount, bool highLowPass)
{
    return graph.createNode<atk::AtkEQNode>(InWidth, segmentCount, highLowPass);
}

// Needs a function of its own because its argument is a struct with a double, which the integer
// list of fixed() cannot carry.
Made drc(AtkNodeContext& graph, int, bool)
{
    return graph.createNode<atk::AtkDRCNode>(atk::DrcCurveRange{0, 140, -90, 20, 90.3});
}

// The rows keep pointers to these rules, so they must be objects of static lifetime. In order:
// default count, minimum, maximum, and whether the high/low pass choice is offered.
constexpr SegmentCountRule kEqSegments{10, 1, 32, true};
constexpr SegmentCountRule kDynEqSegments{1, 1, 2, false};
constexpr SegmentCountRule kDynEqProSegments{1, 1, 4, false};

using namespace atk;

// Several kinds share a class and differ in the arguments alone, as 34 and 35 do with 1 and 0. The
// arguments must agree with the ports drawn for the same kind: the mixer of kind 39 gets 2, 4, 3,
// and its item is captioned 16->32 and has three inputs.
constexpr std::array<AtkNodeFactoryRow, kLastItemKind> kRows{{
    {1, "AtkSourceNode", nullptr, fixed<AtkSourceNode>},
    {2, "AtkSinkNode", nullptr, fixed<AtkSinkNode>},
    {3, "AtkEQNode", &kEqSegments, eq<2>},
    {4, "AtkEQNode", &kEqSegments, eq<4>},
    {5, "AtkDRCNode", nullptr, drc},
    {6, "AtkMergeBandNode", nullptr, fixed<AtkMergeBandNode, 4, 2>},
    {7, "AtkMergeBandNode", nullptr, fixed<AtkMergeBandNode, 4, 3>},
    {8, "AtkCrossOverNode", nullptr, fixed<AtkCrossOverNode, 2>},
    {9, "AtkCrossOverNode", nullptr, fixed<AtkCrossOverNode, 3>},
    {10, "AtkClipNode", nullptr, fixed<AtkClipNode>},
    {11, "AtkExtNode", nullptr, fixed<AtkExtNode>},
    {12, "AtkReverbNode", nullptr, fixed<AtkReverbNode>},
    {13, "AtkDuplicationNode", nullptr, fixed<AtkDuplicationNode, 2, 2>},
    {14, "AtkDuplicationNode", nullptr, fixed<AtkDuplicationNode, 4, 2>},
    {15, "AtkDelaypNode", nullptr, fixed<AtkDelaypNode>},
    {16, "AtkPlateReverbNode", nullptr, fixed<AtkPlateReverbNode>},
    {17, "AtkFilterReverbNode", nullptr, fixed<AtkFilterReverbNode>},
    {18, "AtkEchoNode", nullptr, fixed<AtkEchoNode>},
    {19, "AtkDynamicEQNode", &kDynEqSegments, counted<AtkDynamicEQNode>},
    {20, "AtkHowlingPitchShiftNode", nullptr, fixed<AtkHowlingPitchShiftNode>},
    {21, "AtkNotchHowlingNode", nullptr, fixed<AtkNotchHowlingNode>},
    {22, "AtkPointSound360TDNode", nullptr, fixed<AtkPointSound360TDNode>},
    {23, "AtkNoiseGateNode", nullptr, fixed<AtkNoiseGateNode>},
    {24, "AtkGainNode", nullptr, fixed<AtkGainNode, 2>},
    {25, "AtkGainNode", nullptr, fixed<AtkGainNode, 4>},
    {26, "AtkDuplicationNode", nullptr, fixed<AtkDuplicationNode, 2, 3>},
    {27, "AtkDuplicationNode", nullptr, fixed<AtkDuplicationNode, 4, 3>},
    {28, "AtkVoiceChangerNode", nullptr, fixed<AtkVoiceChangerNode>},
    {29, "AtkAutoTuneNode", nullptr, fixed<AtkAutoTuneNode>},
    {30, "AtkMergeBandNode", nullptr, fixed<AtkMergeBandNode, 2, 2>},
    {31, "AtkMergeBandNode", nullptr, fixed<AtkMergeBandNode, 2, 3>},
    {32, "AtkVirtualBassNode", nullptr, fixed<AtkVirtualBassNode>},
    {33, "AtkVirtualBassClassicNode", nullptr, fixed<AtkVirtualBassClassicNode>},
    {34, "AtkLowHighPassNode", nullptr, fixed<AtkLowHighPassNode, 1>},
    {35, "AtkLowHighPassNode", nullptr, fixed<AtkLowHighPassNode, 0>},
    {36, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 2, 2, 2>},
    {37, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 2, 2, 3>},
    {38, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 2, 4, 2>},
    {39, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 2, 4, 3>},
    {40, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 4, 2, 2>},
    {41, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 4, 2, 3>},
    {42, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 4, 4, 2>},
    {43, "AtkMixerNode", nullptr, fixed<AtkMixerNode, 4, 4, 3>},
    {44, "AtkTunningEQNode", nullptr, fixed<AtkTunningEQNode, 2>},
    {45, "AtkSurroundEffectNode", nullptr, fixed<AtkSurroundEffectNode>},
    {46, "AtkSplitGainNode", nullptr, fixed<AtkSplitGainNode, 2>},
    {47, "AtkSplitGainNode", nullptr, fixed<AtkSplitGainNode, 4>},
    {48, "AtkChannelSwapNode", nullptr, fixed<AtkChannelSwapNode, 2>},
    {49, "AtkChannelSwapNode", nullptr, fixed<AtkChannelSwapNode, 4>},
    {50, "AtkDacPgaNode", nullptr, fixed<AtkDacPgaNode, 0>},
    {51, "AtkAdcPgaNode", nullptr, fixed<AtkAdcPgaNode>},
    {52, "AtkSteroMixNode", nullptr, fixed<AtkSteroMixNode, 2>},
    {53, "AtkSteroMixNode", nullptr, fixed<AtkSteroMixNode, 4>},
    {54, "AtkPoint360TfNode", nullptr, fixed<AtkPoint360TfNode>},
    {55, "AtkDacPgaNode", nullptr, fixed<AtkDacPgaNode, 1>},
    {56, "AtkHarmonicExciterNode", nullptr, fixed<AtkHarmonicExciterNode>},
    {57, "AtkAdcPga2Node", nullptr, fixed<AtkAdcPga2Node>},
    {58, "AtkDynamicEQProNode", &kDynEqProSegments, counted<AtkDynamicEQProNode>},
}};

// Both this table and the item table are sized by kLastItemKind. Raising that constant stops the
// build until each has its new row, since a missing row has kind 0.
constexpr bool rowsInKindOrder()
{
    for (int i = 0; i < kLastItemKind; ++i)
        if (kRows[size_t(i)].kind != i + 1)
            return false;
    return true;
}
static_assert(rowsInKindOrder(), "factory rows must be kinds 1..58 in order");

} // namespace

// Check for null before calling make: a number outside 1..58, such as one from a graph file, has
// no row. The row itself is static and not the caller's to free.
const AtkNodeFactoryRow* nodeFactoryRow(int kind)
{
    if (kind < kFirstItemKind || kind > kLastItemKind)
        return nullptr;
    return &kRows[size_t(kind - 1)];
}

} // namespace atkui
