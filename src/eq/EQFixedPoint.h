#pragma once

#include "values/SaturatingInt.h"

#include <cmath>
#include <cstdint>

// Fixed-point words as the device takes them: the single-precision product
// rounded half away from zero. Conversions saturate and map NaN to 0, so no
// input can make a float-to-int conversion undefined.

inline int32_t toFixedPoint(float value, float scale)
{
    const float scaled = value * scale;
    return saturatingInt32(std::round(scaled));
}

constexpr float kQ20Scale = 1048576.0f;  // 2^20
constexpr float kQ22Scale = 4194304.0f;  // 2^22

inline int32_t toQ20(float value) { return toFixedPoint(value, kQ20Scale); }

// Stability of a section as the device quantises it: the feedback words are
// taken at Q20 and read back with `shift` fractional bits. Returns 0 when
// both poles lie inside the unit circle, -1 otherwise (also for a section
// that holds a non-finite value).
inline int quantisedSectionUnstable(const float* s, int shift)
{
    for (int i = 0; i < 5; ++i)
        if (!std::isfinite(s[i]))
            return -1;
    if (shift < 0 || shift > 30)
        return -1;
    const double unit = double(1 << shift);
    const double a1 = double(toQ20(-s[0])) / unit;
    const double a2 = double(toQ20(-s[1])) / unit;
    const double d = a1 * a1 - 4.0 * a2;
    if (d < 0.0)
        return a2 > 1.0 ? -1 : 0;  // complex pair: radius^2 = a2
    const double r = std::sqrt(d);
    if (std::fabs((r - a1) / 2.0) > 1.0 || std::fabs((-a1 - r) / 2.0) > 1.0)
        return -1;
    return 0;
}
