#pragma once

// Butterworth high and low passes as cascades of ceil(order/2) sections in the
// five-float BiquadCoeffs layout, section k at out + k*stride floats. The
// corner is prewarped for the bilinear transform; the overall gain is spread
// evenly over the sections. Orders outside 1..6, a non-positive rate and a
// corner outside (0, rate/2) are refused (nothing written, false returned).
constexpr int kButterworthMaxOrder = 6;

bool butterworthHighPass(int freqHz, int sampleRate, int order, float* out, int stride);
bool butterworthLowPass(int freqHz, int sampleRate, int order, float* out, int stride);
