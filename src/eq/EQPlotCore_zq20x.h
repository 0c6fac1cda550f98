#pragma once

#include "eq/EQPlotCore_HardWareVerison.h"

// EQ version 4: computes exactly what version 1 does.
class EQPlotCore_zq20x : public EQPlotCore_HardWareVerison
{
public:
    EQPlotCore_zq20x(const float* plotFreqs, int plotCount, const EQPointParams* points, int pointCount);
    ~EQPlotCore_zq20x() override = default;
};
