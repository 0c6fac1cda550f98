#include "eq/EQDecibels.h"

#include <cmath>

void powerToDecibels(const float* power, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = float(10.0 * std::log10(double(power[i])));
}
