#pragma once

#include <cstdint>

// The microphone-test information of the last answered query: the ten 32-bit
// values of the command, in reply order (40 bytes).
struct MicDutInfo
{
    int32_t analogMicMask = 0;
    int32_t digitalMicMask = 0;
    int32_t channelCount = 0;
    int32_t reserved = 0; // byte 7 of the reply; nothing reads it
    int32_t sampleRateMask = 0;
    int32_t sampleRate = 0;
    int32_t micGainMax = 0;
    int32_t micGain = 0;
    int32_t dacGainMax = 0;
    int32_t dacGain = 0;
};
static_assert(sizeof(MicDutInfo) == 40, "the record is ten 32-bit values");
