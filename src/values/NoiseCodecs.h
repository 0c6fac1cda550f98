#pragma once

class QByteArray;

// Fixed-point forms of the "Noise" module's threshold and gain (int32, little-endian).
// A threshold in dB is stored in millidecibels; a linear gain in Q30.

// Appends value x 1000 (saturated to int32).
void noiseThresholdToMdb(QByteArray& out, int value);
// The int32 at offset divided by 1000, truncated toward zero; returns 4 (0 when short).
int noiseThresholdFromMdb(const char* data, int length, int offset, int& out);
// Appends the int32 nearest to value x 2^30, halves away from zero (saturated; NaN as 0).
void noiseGainToQ30(QByteArray& out, double value);
// The int32 at offset times 2^-30; returns 4 (0 when short).
int noiseGainFromQ30(const char* data, int length, int offset, double& out);

// The noise gate's real threshold in millidecibels: the int32 nearest to value x 1000
// (an unedited setting saves back byte for byte); read back divided by 1000.
void noiseGateThresholdToMdb(QByteArray& out, double value);
int noiseGateThresholdFromMdb(const char* data, int length, int offset, double& out);
// The noise gate's gain is the same Q30 form as the noise module's.
inline void noiseGateGainToQ30(QByteArray& out, double value)
{
    noiseGainToQ30(out, value);
}
inline int noiseGateGainFromQ30(const char* data, int length, int offset, double& out)
{
    return noiseGainFromQ30(data, length, offset, out);
}
