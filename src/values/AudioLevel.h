#pragma once

#include <cstdint>

class QByteArray;

// Gain codecs (the shape of a DoubleValue's custom serializer and parser), the RMS
// level meter of the recording views and their deterministic noise.

// Appends round(10^(dB/20) * 32768), halves away from zero, as 4 little-endian bytes.
// NaN and -inf give 0; values past the int32 range saturate.
void dbToQ15(QByteArray& out, double dB);
// Reads the int32 at data + offset into out as 20 * log10(v / 32768) dB (v <= 0 gives
// -inf). Returns the bytes consumed: 4, or 0 (out untouched) when fewer than 4 bytes
// lie between offset and length.
int q15ToDb(const char* data, int length, int offset, double& out);

// The level of an all-zero buffer (-90.309 dBFS), also given for an empty one.
float silenceDbfs();
// RMS level in dBFS, summed in single precision; silence reads as silenceDbfs().
float rmsDbfs(const int16_t* samples, int count);

// Process-wide noise generator (GUI thread only), 457 at start.
void seedNoise(int seed);
// count samples of ((upper 16 bits of the LCG state) * amplitude) >> 20, clamped to int16.
void fillNoise(int amplitude, int16_t* out, int count);
