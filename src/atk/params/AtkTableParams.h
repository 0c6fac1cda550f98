/*
 * Gives the table-driven parameter kinds their own class names. The macro expands to a final class
 * whose constructor fetches the kind's row with paramKindSpec and hands it to AtkTableParam, which
 * does the rest. The low-pass and high-pass kinds share one class instead, where a constructor
 * argument picks the table.
 */
#pragma once

#include "atk/params/AtkTableParam.h"

namespace atk {

// The parameter classes that are their field table and nothing more.
#define ATK_TABLE_PARAM(Class, Kind)                                                                              \
    class Class final : public AtkTableParam                                                                      \
    {                                                                                                             \
    public:                                                                                                       \
        Class(AtkNodeContext* context, AtkNode* node)                                                             \
            : AtkTableParam(context, node, paramKindSpec(AtkParamKind::Kind)) {}                                  \
    };

// The second argument must be an AtkParamKind enumerator; a misspelt one fails to compile. LowPass
// and HighPass are not listed because the class below covers both.
ATK_TABLE_PARAM(AtkNodeReverbParam, Reverb)
ATK_TABLE_PARAM(AtkNodeDelaypParam, Delayp)
ATK_TABLE_PARAM(AtkNodePlateReverbParam, PlateReverb)
ATK_TABLE_PARAM(AtkNodeFilterReverbParam, FilterReverb)
ATK_TABLE_PARAM(AtkNodeEchoParam, Echo)
ATK_TABLE_PARAM(AtkNodeNotchHowlingParam, NotchHowling)
ATK_TABLE_PARAM(AtkNodePointSound360TDParam, PointSound360TD)
ATK_TABLE_PARAM(AtkNodeNoiseGateParam, NoiseGate)
ATK_TABLE_PARAM(AtkNodeVoiceChangerParam, VoiceChanger)
ATK_TABLE_PARAM(AtkNodeAutoTuneParam, AutoTune)
ATK_TABLE_PARAM(AtkNodeVirtualBassParam, VirtualBass)
ATK_TABLE_PARAM(AtkNodeVirtualBassClassicParam, VirtualBassClassic)
ATK_TABLE_PARAM(AtkNodeSurroundEffectParam, SurroundEffect)
ATK_TABLE_PARAM(AtkNodeChannelSwapParam, ChannelSwap)
ATK_TABLE_PARAM(AtkNodePoint360TfParam, Point360Tf)
ATK_TABLE_PARAM(AtkNodeHarmonicExciterParam, HarmonicExciter)

#undef ATK_TABLE_PARAM

// Low-pass (flag 1) or high-pass (flag 0): the flag picks the defaults.
class AtkNodeLowHighPassParam final : public AtkTableParam
{
public:
    // Any nonzero flag picks low-pass. The choice is made once, at construction, and both tables
    // carry id 19, so kindId() does not tell the two apart.
    AtkNodeLowHighPassParam(AtkNodeContext* context, AtkNode* node, int lowPass)
        : AtkTableParam(context, node, paramKindSpec(lowPass ? AtkParamKind::LowPass : AtkParamKind::HighPass)) {}
};

} // namespace atk
