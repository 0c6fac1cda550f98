#pragma once

#include "eq/EQPlotCore.h"

// EQ version 2: cascade sections with the chip's guards (flat at or below
// 10 Hz and at or above 0.45 * rate, flat when quantised unstable), plus the
// chip's device packets.
class EQPlotCore_zq61n : public EQPlotCore
{
public:
    static constexpr int kPointPacketSize = 188;

    EQPlotCore_zq61n(const float* plotFreqs, int plotCount, const EQPointParams* points, int pointCount);
    ~EQPlotCore_zq61n() override = default;

    // 0 stable, -1 unstable, for the feedback words quantised at Q20 and read
    // with `shift` fractional bits.
    static int isUnstable(const BiquadCoeffs* section, int shift);

    // Size of a rates packet holding n points.
    static int packetSize(int n) { return 180 * n + 16; }
    // Every listed point j (< pointCount, < 32) whose mask bit is set, at all
    // nine rates; the count field is the number of points written.
    QByteArray buildRatesPacket(float value, uint32_t mask) const;
    // One point's 45 words, or nine neutral sections when enabled is 0.
    // Empty for an index outside 0..255 or an enabled point outside the list.
    QByteArray buildPointPacket(int index, int enabled) const;
    QByteArray buildCommandPacket(uint32_t value) const;

protected:
    EQPlotCore_zq61n(const EQPlotCoreVariant& variant, const float* plotFreqs, int plotCount,
                     const EQPointParams* points, int pointCount);

private:
    static QByteArray headedPacket(uint8_t kind, uint8_t index, uint16_t word);
};
