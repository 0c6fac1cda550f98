#include "eq/EQKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The chart sums one logarithm per block and plot frequency, so this is the
// hot loop of a curve update. With x = m 2^e, m folded into [sqrt(1/2),
// sqrt(2)): ln x = e ln 2 + 2 atanh(s), s = (m - 1)/(m + 1), |s| <= 0.1716;
// eight series terms leave a relative error below 1e-13, far below the float
// the result is rounded to. Everything stays in 64-bit lanes and branch-free so
// the loop vectorises; zero, subnormal, negative, infinite and NaN inputs are
// redone with the library call afterwards.
__attribute__((target_clones("avx512f", "avx2", "default")))
void powerToDecibels(const float* __restrict power, float* __restrict out, int n)
{
    constexpr double kLn2 = 0.6931471805599453094;
    constexpr double kTenOverLn10 = 4.3429448190325182765;
    constexpr uint64_t kMantissa = 0x000fffffffffffffull;
    constexpr uint64_t kOne = 0x3ff0000000000000ull;
    constexpr uint64_t kSqrt2 = 0x3ff6a09e667f3bcdull;
    constexpr uint64_t kExponentBase = 0x4330000000000000ull;  // 2^52: low bits read as an integer
    constexpr double kExponentBias = 4503599627370496.0 + 1023.0;
    for (int i = 0; i < n; ++i) {
        const double x = double(power[i]);
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const uint64_t mantissaBits = (bits & kMantissa) | kOne;
        const uint64_t exponentBits = (bits >> 52) | kExponentBase;
        const uint64_t bigBits = mantissaBits > kSqrt2 ? kOne : 0;
        double m, biased, big;
        std::memcpy(&m, &mantissaBits, sizeof m);
        std::memcpy(&biased, &exponentBits, sizeof biased);
        std::memcpy(&big, &bigBits, sizeof big);
        const double folded = m * (1.0 - 0.5 * big);
        const double e = (biased - kExponentBias) + big;
        const double s = (folded - 1.0) / (folded + 1.0);
        const double s2 = s * s;
        // 2 (1 + s^2/3 + ... + s^14/15), grouped so the terms do not wait on
        // each other.
        const double s4 = s2 * s2;
        const double s8 = s4 * s4;
        const double low = (2.0 + s2 * (2.0 / 3)) + s4 * (2.0 / 5 + s2 * (2.0 / 7));
        const double high = (2.0 / 9 + s2 * (2.0 / 11)) + s4 * (2.0 / 13 + s2 * (2.0 / 15));
        const double series = low + s8 * high;
        out[i] = float((e * kLn2 + s * series) * kTenOverLn10);
    }
    // Positive normal floats are the bit patterns 0x00800000..0x7f7fffff, so
    // everything else wraps to 0x7f000000 or more below.
    auto offset = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits - 0x00800000u;
    };
    uint32_t highest = 0;
    for (int i = 0; i < n; ++i)
        highest = std::max(highest, offset(power[i]));
    if (highest < 0x7f000000u)
        return;
    for (int i = 0; i < n; ++i)
        if (offset(power[i]) >= 0x7f000000u)
            out[i] = float(10.0 * std::log10(double(power[i])));
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void sectionResponse(const float* section, const double* __restrict zRe, const double* __restrict zIm,
                     const double* __restrict z2Re, const double* __restrict z2Im, int n,
                     double* __restrict re, double* __restrict im, float* __restrict power)
{
    const double c0 = section[0], c1 = section[1], c2 = section[2], c3 = section[3], c4 = section[4];
    for (int i = 0; i < n; ++i) {
        const double nRe = c2 * (1.0 + c3 * zRe[i] + c4 * z2Re[i]);
        const double nIm = c2 * (c3 * zIm[i] + c4 * z2Im[i]);
        const double dRe = 1.0 - c0 * zRe[i] - c1 * z2Re[i];
        const double dIm = -(c0 * zIm[i] + c1 * z2Im[i]);
        const double den = double(float(dRe * dRe + dIm * dIm));
        const double hRe = (nRe * dRe + nIm * dIm) / den;
        const double hIm = (nIm * dRe - nRe * dIm) / den;
        re[i] = hRe;
        im[i] = hIm;
        power[i] = float(hRe * hRe + hIm * hIm);
    }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void sectionPower(const float* section, const double* __restrict zRe, const double* __restrict zIm,
                  const double* __restrict z2Re, const double* __restrict z2Im, int n,
                  float* __restrict power)
{
    const double c0 = section[0], c1 = section[1], c2 = section[2], c3 = section[3], c4 = section[4];
    for (int i = 0; i < n; ++i) {
        const double nRe = c2 * (1.0 + c3 * zRe[i] + c4 * z2Re[i]);
        const double nIm = c2 * (c3 * zIm[i] + c4 * z2Im[i]);
        const double dRe = 1.0 - c0 * zRe[i] - c1 * z2Re[i];
        const double dIm = -(c0 * zIm[i] + c1 * z2Im[i]);
        const double d2 = dRe * dRe + dIm * dIm;
        const double den = double(float(d2));
        // |N conj(D) / den|^2 without forming the quotient.
        power[i] = float((nRe * nRe + nIm * nIm) * d2 / (den * den));
    }
}
