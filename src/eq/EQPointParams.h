#pragma once

#include <cstdint>

// Filter kinds of an EQ point. The numeric values are stored in files and
// sent to the device; never renumber them.
enum EQPointType : uint32_t {
    EQHighPass = 0,
    EQLowPass = 1,
    EQPeaking = 2,
    EQHighShelf = 3,        // q holds the shelf slope S
    EQLowShelf = 4,         // q holds the shelf slope S
    EQHighShelfQ = 5,
    EQLowShelfQ = 6,
    EQHighPassAdvance = 7,  // Butterworth, order rollOff + 1
    EQLowPassAdvance = 8,   // Butterworth, order rollOff + 1
};

constexpr uint32_t kEQPointTypeCount = 9;
// Roll-off indexes 0..5 mean 6..36 dB/octave (Butterworth order 1..6).
constexpr int32_t kEQMaxRollOff = 5;

// One EQ point. A curve's points are one contiguous array shared in place by
// the chart, the point models and the filter cores.
struct EQPointParams {
    uint32_t type = EQPeaking;
    float freq = 1000.0f;   // centre or corner frequency, Hz
    float q = 0.7f;         // Q, or shelf slope S for EQHighShelf/EQLowShelf
    float gain = 0.0f;      // dB
    uint8_t enabled = 1;
    int32_t rollOff = 0;
};

inline bool isValidEQPointType(uint32_t type) { return type < kEQPointTypeCount; }

// The display name of a filter type ("High Pass" .. "Low Pass Advance"), or an
// empty string for a value outside the table.
inline const char* eqPointTypeName(uint32_t type)
{
    static const char* const kNames[kEQPointTypeCount] = {
        "High Pass", "Low Pass", "Peaking", "High Shelf", "Low Shelf",
        "High Shelf-Q Type", "Low Shelf-Q Type", "High Pass Advance", "Low Pass Advance",
    };
    return isValidEQPointType(type) ? kNames[type] : "";
}
