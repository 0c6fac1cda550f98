/*
 * Converts gains between decibels and 32-bit integers where 32768 is 0 dB, meters RMS level and
 * generates repeatable noise. Both level functions go through levelOfMean, so an empty buffer and
 * an all-zero one read the same. The noise state is shared by all callers: each fill continues
 * where the last stopped until seedNoise restarts it.
 */
#include "values/AudioLevel.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/SaturatingInt.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kQ15One = 32768.0;

uint32_t g_noiseState = 457;

float levelOfMean(float mean)
{
    // Keeps silence finite instead of minus infinity.
    if (mean < 1.0f)
        mean += 1.0f;
    // The mean is of squared samples, so 10 * log10 already includes the square root of RMS.
    const float level = 10.0f * std::log10(mean);
    const float fullScale = 20.0f * std::log10(32768.0f);
    return level - fullScale;
}
}

float silenceDbfs()
{
    return levelOfMean(0.0f);
}

void dbToQ15(QByteArray& out, double dB)
{
    const double x = std::round(std::pow(10.0, dB / 20.0) * kQ15One);
    ByteWriter(&out).i32(saturatingInt32(x));
}

int q15ToDb(const char* data, int length, int offset, double& out)
{
    // Subtracting from length avoids the overflow that offset + 4 could hit near the int limit.
    if (!data || offset < 0 || length - offset < 4)
        return 0;
    ByteReader reader(reinterpret_cast<const uint8_t*>(data), length);
    reader.seek(offset);
    const int32_t v = reader.i32();
    out = v > 0 ? 20.0 * std::log10(v / kQ15One) : -std::numeric_limits<double>::infinity();
    return 4;
}

float rmsDbfs(const int16_t* samples, int count)
{
    if (!samples || count <= 0)
        return silenceDbfs();
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += float(samples[i]) * float(samples[i]);
    return levelOfMean(sum / float(count));
}

void seedNoise(int seed)
{
    g_noiseState = uint32_t(seed);
}

void fillNoise(int amplitude, int16_t* out, int count)
{
    if (!out)
        return;
    for (int i = 0; i < count; ++i) {
        g_noiseState = g_noiseState * 1103515245u + 12345u;
        const int16_t s = int16_t(uint16_t(g_noiseState >> 16));
        // The 64-bit product cannot overflow. From seed 457 the first s is 27394, and amplitude
        // 32768 gives 856.
        const int64_t v = (int64_t(s) * amplitude) >> 20;
        out[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}
