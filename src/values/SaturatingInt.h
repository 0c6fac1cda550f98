#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero into int32, saturating at the ends and mapping NaN to 0:
// device words built from outside or computed values never hit the undefined
// float-to-int conversion.
inline int32_t saturatingInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}
