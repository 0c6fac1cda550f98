#pragma once

#include "platform/ByteWriter.h"
#include "record/MicCurve.h"
#include "values/AudioLevel.h"

#include <QByteArray>

#include <vector>

// Test inputs of the curve code: the noise stimulus and the bytes of a scan or ".mcrv" file.

inline std::vector<int16_t> curveStimulus(int n)
{
    std::vector<int16_t> s(static_cast<size_t>(n));
    seedNoise(kMicCurveSeed);
    fillNoise(kMicCurveNoiseAmplitude, s.data(), n);
    return s;
}

// u32 first word, u32 rate, then the samples as int16.
inline QByteArray curveFileBytes(uint32_t first, uint32_t rate, const std::vector<int16_t>& samples)
{
    QByteArray bytes;
    ByteWriter out(&bytes);
    out.u32(first);
    out.u32(rate);
    for (int16_t v : samples)
        out.i16(v);
    return bytes;
}
