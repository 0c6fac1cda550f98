/*
 * Converts thresholds and gains to and from 32-bit fixed point. Writers scale in double and
 * saturate; readers share one bounds check and leave the caller's number untouched when it fails.
 */
#include "values/NoiseCodecs.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/SaturatingInt.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kQ30 = 1073741824.0; // 2^30


bool readInt32(const char* data, int length, int offset, int32_t* out)
{
    if (!data || offset < 0)
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    if (!r.seek(offset) || !r.has(4))
        return false;
    *out = r.i32();
    return r.ok();
}

} // namespace

void noiseThresholdToMdb(QByteArray& out, int value)
{
    // Multiplying as double avoids int overflow: 3000000 gives 3e9, which is stored as 2147483647.
    ByteWriter(&out).i32(saturatingInt32(double(value) * 1000.0));
}

int noiseThresholdFromMdb(const char* data, int length, int offset, int& out)
{
    int32_t stored = 0;
    if (!readInt32(data, length, offset, &stored))
        return 0;
    // Integer division drops the fraction: -1500 reads as -1.
    out = stored / 1000;
    return 4;
}

void noiseGainToQ30(QByteArray& out, double value)
{
    // std::round takes halves away from zero.
    ByteWriter(&out).i32(saturatingInt32(std::round(value * kQ30)));
}

int noiseGainFromQ30(const char* data, int length, int offset, double& out)
{
    int32_t stored = 0;
    if (!readInt32(data, length, offset, &stored))
        return 0;
    // 536870912 reads as 0.5.
    out = double(stored) / kQ30;
    return 4;
}

void noiseGateThresholdToMdb(QByteArray& out, double value)
{
    // Rounding keeps a round trip exact: 1005 reads as 1.005, and 1.005 * 1000 falls just under
    // 1005, which truncation would store as 1004.
    ByteWriter(&out).i32(saturatingInt32(std::round(value * 1000.0)));
}

int noiseGateThresholdFromMdb(const char* data, int length, int offset, double& out)
{
    int32_t stored = 0;
    if (!readInt32(data, length, offset, &stored))
        return 0;
    out = double(stored) / 1000.0;
    return 4;
}
