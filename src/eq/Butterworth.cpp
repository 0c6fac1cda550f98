/*
 * Turns a corner frequency and an order into cascaded second-order sections: analog poles are
 * placed on a circle, mapped to the z plane and written out one section per conjugate pair. Both
 * public functions run the same design and differ only in its high-pass flag. Nothing is kept
 * between calls.
 */
#include "eq/Butterworth.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.1415927f;

bool design(int freqHz, int sampleRate, int order, bool highPass, float* out, int stride)
{
    // Doubling in 64 bits keeps a huge corner from overflowing int.
    if (!out || order < 1 || order > kButterworthMaxOrder || sampleRate <= 0 || freqHz <= 0
        || 2 * int64_t(freqHz) >= int64_t(sampleRate))
        return false;
    const int pairs = order / 2;
    const bool odd = (order % 2) != 0;
    const int sections = pairs + (odd ? 1 : 0);

    // Prewarped analog corner.
    const float w = kPi * float(freqHz) / float(sampleRate);
    const float k = 2.0f * float(std::sin(double(w))) / float(std::cos(double(w)));

    float zRe[kButterworthMaxOrder / 2];
    float zIm[kButterworthMaxOrder / 2];
    float d = 1.0f;  // product of (2 - p) over all poles
    for (int i = 0; i < pairs; ++i) {
        const float frac = float(2 * i + 1) / float(2 * order);
        const float theta = float(double(kPi) * (0.5 + double(frac)));
        const float pRe = k * float(std::cos(double(theta)));
        const float pIm = k * float(std::sin(double(theta)));
        // A pole p maps to (2 + p)/(2 - p); q is |2 - p| squared, the factor that p and its
        // conjugate together add to d.
        const float q = (2.0f - pRe) * (2.0f - pRe) + pIm * pIm;
        d *= q;
        zRe[i] = ((2.0f + pRe) * (2.0f - pRe) - pIm * pIm) / q;
        zIm[i] = pIm * ((2.0f + pRe) + (2.0f - pRe)) / q;
    }
    if (odd)
        d *= 2.0f + k;

    // Order 3 low pass at a quarter of the rate: k = 2, d = 12 * 4 = 48, g = 8/48, so each of two
    // sections gets about 0.408.
    float g = 1.0f;
    if (highPass) {
        g = float(1 << order) / d;
    } else {
        float kn = 1.0f;
        for (int i = 0; i < order; ++i)
            kn *= k;
        g = kn / d;
    }
    const float lnPerSection = float(std::log(double(std::fabs(g)))) / float(sections);
    // Keep the exponential away from the denormal range for very low corners.
    const float gain = lnPerSection < -10.0f
        ? float(std::exp(double(lnPerSection + 10.0f))) * 4.539993e-5f
        : float(std::exp(double(lnPerSection)));

    const float r = highPass ? 1.0f : -1.0f;  // where all zeros sit
    for (int i = 0; i < pairs; ++i) {
        float* s = out + i * stride;
        s[0] = zRe[i] + zRe[i];
        s[1] = -(zRe[i] * zRe[i] + zIm[i] * zIm[i]);
        s[2] = gain;
        s[3] = -(r + r);
        s[4] = r * r;
    }
    // The real pole of an odd order comes last, as a first-order section with zero z^-2 terms.
    if (odd) {
        float* s = out + pairs * stride;
        s[0] = (2.0f - k) / (2.0f + k);
        s[1] = 0.0f;
        s[2] = gain;
        s[3] = -r;
        s[4] = 0.0f;
    }
    return true;
}

} // namespace

bool butterworthHighPass(int freqHz, int sampleRate, int order, float* out, int stride)
{
    return design(freqHz, sampleRate, order, true, out, stride);
}

bool butterworthLowPass(int freqHz, int sampleRate, int order, float* out, int stride)
{
    return design(freqHz, sampleRate, order, false, out, stride);
}
