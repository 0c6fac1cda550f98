#include "eq/EQKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

// The chart sums one logarithm per block and plot frequency, so these are
// the hot loops of a curve update. They are branch-free and stay in 64-bit
// lanes so they vectorise; values that are not positive finite floats are
// redone with the library call afterwards.

namespace {

// 10 log10 x for a positive normal double x. With x = m 2^e, m in
// [sqrt(1/2), sqrt(2)): ln x = e ln 2 + 2 atanh(s), s = (m - 1)/(m + 1),
// |s| <= 0.1716; seven series terms leave a relative
// error below 2e-12, far below the float the result is rounded to.
// The split is done on the bits in a few integer steps (the loops are bound
// by their instruction count, not by the division). *outside gets bits set
// (is or-ed with a non-zero value) unless x is a positive finite float: 0,
// infinities, NaNs and negative values give an e far outside [-256, 256).
inline double decibelsOf(double x, uint64_t* outside)
{
    // 10 log10 x = e * 10 log10 2 + (10 / ln 10) * 2 atanh(s).
    constexpr double kDbPerOctave = 3.0102999566398119521;
    constexpr double kK = 2.0 * 4.3429448190325182765;  // 2 * 10 / ln 10
    constexpr uint64_t kSqrtHalf = 0x3fe6a09e667f3bcdull;  // bits of sqrt(1/2)
    // 1.5 * 2^52: an integer k of magnitude below 2^51 added to its bits reads
    // as 1.5 * 2^52 + k.
    constexpr uint64_t kIntBase = 0x4338000000000000ull;
    constexpr double kIntBaseValue = 6755399441055744.0;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // e counts from sqrt(1/2) (an arithmetic shift of the wrapped difference);
    // the mantissa left, the low 52 bits of that difference over sqrt(1/2),
    // lies in [sqrt(1/2), sqrt(2)) for every input.
    const uint64_t fromSqrtHalf = bits - kSqrtHalf;
    const uint64_t e = uint64_t(int64_t(fromSqrtHalf) >> 52);
    const uint64_t foldedBits = (fromSqrtHalf & 0x000fffffffffffffull) + kSqrtHalf;
    const uint64_t eBits = kIntBase + e;
    *outside |= (e + 256) & ~uint64_t(511);
    double folded, biased;
    std::memcpy(&folded, &foldedBits, sizeof folded);
    std::memcpy(&biased, &eBits, sizeof biased);
    const double exponent = biased - kIntBaseValue;
    const double s = (folded - 1.0) / (folded + 1.0);
    const double s2 = s * s;
    // (1 + s^2/3 + ... + s^12/13), grouped so the terms do not wait on each
    // other.
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double low = (kK + s2 * (kK / 3)) + s4 * (kK / 5 + s2 * (kK / 7));
    const double high = (kK / 9 + s2 * (kK / 11)) + s4 * (kK / 13);
    const double series = low + s8 * high;
    return exponent * kDbPerOctave + s * series;
}

// 1 unless x is a positive finite float; branch-free.
inline uint64_t notPositiveFinite(double x)
{
    constexpr double kMax = 3.40282346638528859812e+38;  // FLT_MAX
    return (x > 0.0 ? 0 : 1) | (x <= kMax ? 0 : 1);  // NaN compares false
}

// Whether x is a positive finite float: the values the series serves.
inline bool seriesServes(double x)
{
    return notPositiveFinite(x) == 0;
}

float libraryDecibels(float power) { return float(10.0 * std::log10(double(power))); }

// The clones stay inside this file, behind the plain functions of the header: a caller
// elsewhere sees no target_clones, and clang links such a call to a name that only
// the defining file has.

__attribute__((target_clones("avx512f", "avx2", "default")))
void powerToDecibelsClones(const float* __restrict power, float* __restrict out, int n)
{
    uint64_t outside = 0;
    for (int i = 0; i < n; ++i)
        out[i] = float(decibelsOf(double(power[i]), &outside));
    if (outside == 0)
        return;
    for (int i = 0; i < n; ++i)
        if (!seriesServes(double(power[i])))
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
bool sectionPowerClones(const float* section, const double* __restrict phi, int n, float* __restrict power)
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
    uint64_t outside = 0;
    for (int i = 0; i < n; ++i) {
        const double p = phi[i];
        const double num = std::max(0.0, n0 + p * (n1 + p * n2));
        const double dSquared = d0 + p * (d1 + p * d2);
        const double den = double(float(dSquared));
        const float value = float(gain * num * dSquared / (den * den));
        outside |= notPositiveFinite(double(value));
        power[i] = value;
    }
    return outside == 0;
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void cascadeDecibelsClones(const float* __restrict power, int blocks, int n, float* __restrict out)
{
    if (n <= 0)
        return;
    if (blocks <= 0) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // Six positive finite floats multiply to a normal double ((2^-149)^6 and
    // 2^(128 * 6) are within range), so six blocks take one logarithm.
    constexpr int kGroup = 6;
    const std::unique_ptr<double[]> sum(new double[size_t(n)]);
    const std::unique_ptr<double[]> product(new double[size_t(n)]);
    for (int g = 0; g < blocks; g += kGroup) {
        const float* first = power + size_t(g) * size_t(n);
        for (int i = 0; i < n; ++i)
            product[i] = double(first[i]);
        for (int b = g + 1; b < std::min(blocks, g + kGroup); ++b) {
            const float* next = power + size_t(b) * size_t(n);
            for (int i = 0; i < n; ++i)
                product[i] *= double(next[i]);
        }
        uint64_t unused = 0;  // the range is known: see above
        if (g == 0) {
            for (int i = 0; i < n; ++i)
                sum[i] = decibelsOf(product[i], &unused);
        } else {
            for (int i = 0; i < n; ++i)
                sum[i] += decibelsOf(product[i], &unused);
        }
    }
    for (int i = 0; i < n; ++i)
        out[i] = float(sum[i]);
}

} // namespace

void powerToDecibels(const float* power, float* out, int n) { powerToDecibelsClones(power, out, n); }

void sectionResponse(const float* section, const double* zRe, const double* zIm, const double* z2Re,
                     const double* z2Im, int n, double* re, double* im, float* power)
{
    sectionResponseClones(section, zRe, zIm, z2Re, z2Im, n, re, im, power);
}

bool sectionPower(const float* section, const double* phi, int n, float* power)
{
    return sectionPowerClones(section, phi, n, power);
}

void cascadeDecibels(const float* power, int blocks, int n, float* out) { cascadeDecibelsClones(power, blocks, n, out); }

void cascadeDecibelsPerBlock(const float* power, int blocks, int n, float* out)
{
    std::fill(out, out + std::max(n, 0), 0.0f);
    for (int b = 0; b < blocks; ++b) {
        const float* p = power + size_t(b) * size_t(std::max(n, 0));
        for (int i = 0; i < n; ++i) {
            uint64_t unused = 0;
            out[i] += seriesServes(double(p[i])) ? float(decibelsOf(double(p[i]), &unused)) : libraryDecibels(p[i]);
        }
    }
}
