/*
 * Answers two questions for the graph model: what the ports of a node class look like, and which
 * sample format a port rule yields. A compile-time table holds one row per node class, and
 * nodeKindSpec picks a row by using the enum value as the index. portFormat then turns a rule from
 * such a row, together with a sample width, into a concrete format. The table is constant and
 * lives as long as the program, so callers may keep pointers into it, as AtkKindNode does.
 */
#include "atk/AtkNodeKind.h"

#include <array>
#include <cstddef>

namespace atk {

namespace {

using R = PortFormatRule;
using K = AtkNodeKind;
// Short form that keeps the columns aligned; a side marked N takes its port count from the
// NodeShape given to the constructor.
constexpr int N = kPortsFromArgs;

// The type id is not the index: up to AdcPga it is index + 1 (index 31, id 32), but AdcPga2
// repeats id 32 at index 32, so from there on the two are equal.
constexpr std::array<NodeKindSpec, std::size_t(K::Count)> kKinds{{
    {K::Source, 1, "AtkSourceNode", 0, 1, R::Default, R::S16, R::Default, false},
    {K::Sink, 2, "AtkSinkNode", 1, 0, R::S16, R::Default, R::Default, false},
    {K::EQ, 3, "AtkEQNode", 1, 1, R::ByWidthElse32, R::S32, R::Default, true},
    {K::DRC, 4, "AtkDRCNode", 1, 1, R::S32, R::S32, R::Default, true},
    {K::CrossOver, 5, "AtkCrossOverNode", 1, N, R::S32, R::S32, R::Default, true},
    {K::MergeBand, 6, "AtkMergeBandNode", N, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::Clip, 7, "AtkClipNode", 1, 1, R::S32, R::S16, R::Default, true},
    {K::Ext, 8, "AtkExtNode", 1, 1, R::S16, R::S32, R::Default, true},
    {K::Reverb, 9, "AtkReverbNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::Duplication, 10, "AtkDuplicationNode", 1, N, R::ByWidthElse32, R::ByWidthElse32, R::Default, false},
    {K::Delayp, 11, "AtkDelaypNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::PlateReverb, 12, "AtkPlateReverbNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::FilterReverb, 13, "AtkFilterReverbNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::Echo, 14, "AtkEchoNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::DynamicEQ, 15, "AtkDynamicEQNode", 2, 1, R::S16, R::S32, R::S32, true},
    {K::HowlingPitchShift, 16, "AtkHowlingPitchShiftNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::NotchHowling, 17, "AtkNotchHowlingNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::PointSound360TD, 18, "AtkPointSound360TDNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::NoiseGate, 19, "AtkNoiseGateNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::Gain, 20, "AtkGainNode", 1, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::VoiceChanger, 21, "AtkVoiceChangerNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::AutoTune, 22, "AtkAutoTuneNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::VirtualBass, 23, "AtkVirtualBassNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::VirtualBassClassic, 24, "AtkVirtualBassClassicNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::LowHighPass, 25, "AtkLowHighPassNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::Mixer, 26, "AtkMixerNode", N, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::TunningEQ, 27, "AtkTunningEQNode", 1, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::SurroundEffect, 28, "AtkSurroundEffectNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::SplitGain, 29, "AtkSplitGainNode", 1, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::ChannelSwap, 30, "AtkChannelSwapNode", 1, 1, R::ByWidth, R::ByWidth, R::Default, true},
    {K::DacPga, 31, "AtkDacPgaNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::AdcPga, 32, "AtkAdcPgaNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::AdcPga2, 32, "AtkAdcPga2Node", 1, 1, R::S16, R::S16, R::Default, true},
    {K::SteroMix, 33, "AtkSteroMixNode", 1, 1, R::ByWidthElse32, R::ByWidthElse32, R::Default, true},
    {K::Point360Tf, 34, "AtkPoint360TfNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::HarmonicExciter, 35, "AtkHarmonicExciterNode", 1, 1, R::S16, R::S16, R::Default, true},
    {K::DynamicEQPro, 36, "AtkDynamicEQProNode", 1, 1, R::S16, R::S32, R::Default, true},
}};

// A forgotten row is caught too: the array has Count elements, so the last one would be
// zero-filled, read as Source and fail to match its index.
constexpr bool rowsInKindOrder()
{
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (std::size_t(kKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(rowsInKindOrder(), "one row per node class, in AtkNodeKind order");

} // namespace

const NodeKindSpec& nodeKindSpec(AtkNodeKind kind)
{
    // Count, or a cast integer beyond it, makes at() throw std::out_of_range instead of reading
    // past the table.
    return kKinds.at(std::size_t(kind));
}

// The width matters only to the two ByWidth rules. Width 2 gives 16-bit stereo under both, but
// width 0 gives the mono default under ByWidth and 32-bit stereo under ByWidthElse32.
AtkSampleFormat portFormat(PortFormatRule rule, int width)
{
    switch (rule) {
    case R::S16:
        return kFormatS16;
    case R::S32:
        return kFormatS32;
    case R::ByWidth:
        return width == 2 ? kFormatS16 : width == 4 ? kFormatS32 : kFormatDefault;
    case R::ByWidthElse32:
        return width == 2 ? kFormatS16 : kFormatS32;
    case R::Default:
        break;
    }
    return kFormatDefault;
}

} // namespace atk
