#pragma once

#include <cstdint>

// One second-order section as the device takes it:
// c0 = -a1/a0, c1 = -a2/a0, c2 = b0/a0, c3 = b1/b0, c4 = b2/b0, so that
// H(z) = c2 (1 + c3 z^-1 + c4 z^-2) / (1 - c0 z^-1 - c1 z^-2).
struct BiquadCoeffs {
    float c[5] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

constexpr int kEQRateCount = 9;
// Rate order of a point's coefficient block; the device indexes by it.
constexpr float kEQSampleRates[kEQRateCount] = {
    44100.0f, 22050.0f, 11025.0f, 48000.0f, 24000.0f, 12000.0f, 32000.0f, 16000.0f, 8000.0f,
};
constexpr int kEQDisplayRateIndex = 3;  // 48000 Hz, the rate the chart shows
constexpr int kEQSectionFloats = 5;
constexpr int kEQBlockFloats = kEQRateCount * kEQSectionFloats;  // 45

// The rate index of an exact listed rate, or -1.
inline int eqRateIndex(float rate)
{
    for (int r = 0; r < kEQRateCount; ++r)
        if (kEQSampleRates[r] == rate)
            return r;
    return -1;
}

// H = 1.
inline void setNeutralSection(float* s)
{
    s[0] = 0.0f; s[1] = 0.0f; s[2] = 1.0f; s[3] = 0.0f; s[4] = 0.0f;
}

// H = 0, the "contributes nothing" section of the parallel cores.
inline void setEmptySection(float* s)
{
    s[0] = 0.0f; s[1] = 0.0f; s[2] = 0.0f; s[3] = 0.0f; s[4] = 0.0f;
}
