#pragma once

// The inner loops of a curve update, kept apart so they vectorise.

// out[i] = 10 * log10(power[i]) evaluated in double precision and rounded to
// float, for n values. power and out must not overlap.
void powerToDecibels(const float* power, float* out, int n);

// The response of one section (c0..c4) at n points z^-1 = (zRe, zIm) with
// z^-2 = (z2Re, z2Im), in double precision; the squared modulus of the
// denominator is rounded to float before the division, as the device's
// tools do. Writes H into (re, im) and float(|H|^2) into power.
void sectionResponse(const float* section, const double* zRe, const double* zIm, const double* z2Re,
                     const double* z2Im, int n, double* re, double* im, float* power);

// float(|H|^2) of one section at n points given as phi = sin^2(w/2), in
// double precision with the squared modulus of the denominator rounded to
// float as above, for curves that need no phase. True when every value is a
// positive finite float.
bool sectionPower(const float* section, const double* phi, int n, float* power);

// The dB curve of a cascade: out[i] = sum over the blocks of
// 10 log10 power[b * n + i], every power a positive finite float (as
// sectionPower reports), in double precision and rounded once.
void cascadeDecibels(const float* power, int blocks, int n, float* out);
// The same for any powers, one block at a time: each term rounded to float
// and summed in float, the library logarithm for zero, infinite, NaN or
// negative powers.
void cascadeDecibelsPerBlock(const float* power, int blocks, int n, float* out);
