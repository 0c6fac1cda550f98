/*
 * Supplies the fixed data an EQ chart starts from: the core version for a device format, a
 * starting set of points and the plot grid. The functions are independent and keep no state.
 */
#include "eq/EQDefaults.h"

#include <algorithm>
#include <cmath>

int eqVersionForFormat(int eqFormat)
{
    switch (eqFormat) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 0;
    case 3:
    case 4:
    case 6:
    case 11:
        return 2;
    case 5:
    case 7:
    case 9:
    case 10:
        return 3;
    case 8:
        return 4;
    default:
        return eqFormat;
    }
}

std::vector<EQPointParams> makeDefaultEQPoints(int count, bool withPasses)
{
    constexpr double kLow = 25.0;
    constexpr double kHigh = 22050.0;
    // With passes, a count of 2 or less leaves no peaking points, yet both passes are still
    // appended.
    const int n = withPasses ? count - 2 : count;
    std::vector<EQPointParams> points;
    points.reserve(size_t(std::max(n, 0)) + (withPasses ? 2 : 0));
    auto peaking = [](float freq) {
        EQPointParams p;
        p.type = EQPeaking;
        p.freq = freq;
        p.q = 0.7f;
        p.gain = 0.0f;
        p.enabled = 1;
        p.rollOff = 0;
        return p;
    };
    // A single point is handled apart because the step below divides by n - 1.
    if (n == 1) {
        points.push_back(peaking(11037.0f));
    } else if (n >= 2) {
        // Equal steps in the logarithm give equal frequency ratios: three points land on 25, 742
        // and 22050 Hz after rounding to whole Hz.
        const double step = (std::log(kHigh) - std::log(kLow)) / double(n - 1);
        for (int i = 0; i < n; ++i) {
            const double f = std::floor(std::exp(std::log(kLow) + i * step) + 0.5);
            points.push_back(peaking(float(std::clamp(f, kLow, kHigh))));
        }
    }
    if (withPasses) {
        EQPointParams hp;
        hp.type = EQHighPassAdvance;
        hp.freq = 40.0f;
        hp.q = 0.0f;
        hp.enabled = 0;
        EQPointParams lp = hp;
        lp.type = EQLowPassAdvance;
        lp.freq = 18000.0f;
        points.push_back(hp);
        points.push_back(lp);
    }
    return points;
}

std::vector<float> makeEQPlotFrequencies(int count)
{
    std::vector<float> freqs(size_t(std::max(count, 0)));
    const double low = std::log10(20.0);
    const double span = std::log10(22000.0) - low;
    // Dividing by count, not count - 1, leaves the upper end out: with 4000 points the last is
    // about 21961.5 Hz.
    for (int i = 0; i < count; ++i)
        freqs[size_t(i)] = float(std::pow(10.0, low + i * span / count));
    return freqs;
}
