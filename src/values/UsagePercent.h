#pragma once

#include <algorithm>

// The system-information display shows usage within 1..100 %.
inline int clampUsagePercent(int percent)
{
    return std::clamp(percent, 1, 100);
}
