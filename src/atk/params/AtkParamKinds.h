#pragma once

#include "atk/params/FieldSpec.h"

#include <cstdint>

namespace atk {

// The parameter classes read from one field table each.
enum class AtkParamKind : uint8_t {
    Reverb, Delayp, PlateReverb, FilterReverb, Echo, NotchHowling, PointSound360TD, NoiseGate,
    VoiceChanger, AutoTune, VirtualBass, VirtualBassClassic, LowPass, HighPass, SurroundEffect,
    ChannelSwap, Point360Tf, HarmonicExciter,
    Count
};

struct ParamKindSpec
{
    AtkParamKind kind;
    int kindId;
    const char* className;
    const FieldSpec* fields; // in row order
    int fieldCount;
    // Field indices in block order where the block differs from the rows; null otherwise.
    const int* blockOrder;
};

const ParamKindSpec& paramKindSpec(AtkParamKind kind);
// Bytes of the kind's block.
int blockSize(const ParamKindSpec& kindRow);

} // namespace atk
