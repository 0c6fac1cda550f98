#pragma once

// out[i] = 10 * log10(power[i]) evaluated in double precision and rounded to
// float, for n values.
void powerToDecibels(const float* power, float* out, int n);
