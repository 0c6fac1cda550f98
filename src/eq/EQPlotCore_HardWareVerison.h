#pragma once

#include "eq/EQPlotCore.h"

// EQ version 1: parallel band sections, curve 1 + sum (G - 1) H.
class EQPlotCore_HardWareVerison : public EQPlotCore
{
public:
    EQPlotCore_HardWareVerison(const float* plotFreqs, int plotCount, const EQPointParams* points,
                               int pointCount);
    ~EQPlotCore_HardWareVerison() override = default;

    // The whole-curve packet for 10 points: the gains of points[0..9]
    // (truncated dB), the gain argument and the coefficient table. Empty when
    // fewer than 10 records are given.
    QByteArray packAll(const EQPointParams* points, int count, float gainDb) const;

protected:
    EQPlotCore_HardWareVerison(const EQPlotCoreVariant& variant, const float* plotFreqs, int plotCount,
                               const EQPointParams* points, int pointCount);
};
