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

// 10 log10 float(|H|^2) of one section at n points given as
// phi = sin^2(w/2), in double precision with the squared modulus of the
// denominator rounded to float as above, for curves that need no phase.
void sectionDecibels(const float* section, const double* phi, int n, float* db);
