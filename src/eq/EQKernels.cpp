#include "eq/EQKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The chart sums one logarithm per block and plot frequency, so these are
// the hot loops of a curve update. They are branch-free and stay in 64-bit
// lanes so they vectorise; values that are not positive normal floats are
// redone with the library call afterwards.

namespace {

// 10 log10 x for a positive normal float x, in double, rounded to float.
// With x = m 2^e, m folded into [sqrt(1/2), sqrt(2)): ln x = e ln 2 +
// 2 atanh(s), s = (m - 1)/(m + 1), |s| <= 0.1716; seven series terms leave a
// relative error below 2e-12, far below the float the result is rounded to.
inline float decibelsOfNormal(double x)
{
    // 10 log10 x = e * 10 log10 2 + (10 / ln 10) * 2 atanh(s).
    constexpr double kDbPerOctave = 3.0102999566398119521;
    constexpr double kK = 2.0 * 4.3429448190325182765;  // 2 * 10 / ln 10
    constexpr uint64_t kMantissa = 0x000fffffffffffffull;
    constexpr uint64_t kOne = 0x3ff0000000000000ull;
    constexpr uint64_t kSqrt2 = 0x3ff6a09e667f3bcdull;
    constexpr uint64_t kExponentUnit = 0x0010000000000000ull;
    constexpr uint64_t kExponentBase = 0x4330000000000000ull;  // 2^52: low bits read as an integer
    constexpr double kExponentBias = 4503599627370496.0 + 1023.0;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t mantissaBits = (bits & kMantissa) | kOne;
    // A mantissa above sqrt(2) is halved and the exponent raised by one.
    const uint64_t halve = mantissaBits > kSqrt2 ? kExponentUnit : 0;
    const uint64_t foldedBits = mantissaBits - halve;
    const uint64_t exponentBits = ((bits >> 52) + (halve >> 52)) | kExponentBase;
    double folded, biased;
    std::memcpy(&folded, &foldedBits, sizeof folded);
    std::memcpy(&biased, &exponentBits, sizeof biased);
    const double e = biased - kExponentBias;
    const double s = (folded - 1.0) / (folded + 1.0);
    const double s2 = s * s;
    // (1 + s^2/3 + ... + s^12/13), grouped so the terms do not wait on each
    // other.
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double low = (kK + s2 * (kK / 3)) + s4 * (kK / 5 + s2 * (kK / 7));
    const double high = (kK / 9 + s2 * (kK / 11)) + s4 * (kK / 13);
    const double series = low + s8 * high;
    return float(e * kDbPerOctave + s * series);
}

// 1 for a value that is not a positive normal float (zero, subnormal,
// negative, infinite, NaN), else 0; branch-free.
inline uint64_t notNormal(double x)
{
    constexpr double kMin = 1.17549435082228750797e-38;  // FLT_MIN
    constexpr double kMax = 3.40282346638528859812e+38;  // FLT_MAX
    const uint64_t below = x >= kMin ? 0 : 1;  // NaN compares false both ways
    const uint64_t above = x <= kMax ? 0 : 1;
    return below | above;
}

float libraryDecibels(float power) { return float(10.0 * std::log10(double(power))); }

// The clones stay inside this file, behind the plain functions of the header: a caller
// elsewhere sees no target_clones, and clang links such a call to a name that only
// the defining file has.

__attribute__((target_clones("avx512f", "avx2", "default")))
void powerToDecibelsClones(const float* __restrict power, float* __restrict out, int n)
{
    uint64_t odd = 0;
    for (int i = 0; i < n; ++i) {
        const double x = double(power[i]);
        odd |= notNormal(x);
        out[i] = decibelsOfNormal(x);
    }
    if (odd == 0)
        return;
    for (int i = 0; i < n; ++i)
        if (notNormal(double(power[i])) != 0)
            out[i] = libraryDecibels(power[i]);
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void sectionResponseClones(const float* section, const double* __restrict zRe, const double* __restrict zIm,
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
void sectionDecibelsClones(const float* section, const double* __restrict phi, int n, float* __restrict db)
{
    // On the unit circle |b0 + b1 z + b2 z^2|^2 = (b0 + b1 + b2)^2
    // - 4 (b0 b1 + 4 b0 b2 + b1 b2) phi + 16 b0 b2 phi^2, phi = sin^2(w/2):
    // two short polynomials per point, without the cancellation near DC
    // where the low sections sit. Products of two floats are exact in double.
    const double c0 = section[0], c1 = section[1], c2 = section[2], c3 = section[3], c4 = section[4];
    const double gain = c2 * c2;
    const double n0 = (1.0 + c3 + c4) * (1.0 + c3 + c4);
    const double n1 = -4.0 * (c3 + 4.0 * c4 + c3 * c4);
    const double n2 = 16.0 * c4;
    const double d0 = (1.0 - c0 - c1) * (1.0 - c0 - c1);
    const double d1 = -4.0 * (-c0 - 4.0 * c1 + c0 * c1);
    const double d2 = -16.0 * c1;
    auto powerAt = [&](double p) {
        const double num = std::max(0.0, n0 + p * (n1 + p * n2));
        const double dSquared = d0 + p * (d1 + p * d2);
        const double den = double(float(dSquared));
        return float(gain * num * dSquared / (den * den));
    };
    uint64_t odd = 0;
    for (int i = 0; i < n; ++i) {
        const double x = double(powerAt(phi[i]));
        odd |= notNormal(x);
        db[i] = decibelsOfNormal(x);
    }
    if (odd == 0)
        return;
    for (int i = 0; i < n; ++i) {
        const float power = powerAt(phi[i]);
        if (notNormal(double(power)) != 0)
            db[i] = libraryDecibels(power);
    }
}

} // namespace

void powerToDecibels(const float* power, float* out, int n) { powerToDecibelsClones(power, out, n); }

void sectionResponse(const float* section, const double* zRe, const double* zIm, const double* z2Re,
                     const double* z2Im, int n, double* re, double* im, float* power)
{
    sectionResponseClones(section, zRe, zIm, z2Re, z2Im, n, re, im, power);
}

void sectionDecibels(const float* section, const double* phi, int n, float* db)
{
    sectionDecibelsClones(section, phi, n, db);
}
