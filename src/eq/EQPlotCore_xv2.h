#pragma once

#include "eq/EQPlotCore_zq61n.h"

// EQ version 3 (the one the editors use): as zq61n, exported at Q22 in the
// order b0/a0, -a2/a0, b2/b0, -a1/a0, b1/b0.
class EQPlotCore_xv2 : public EQPlotCore_zq61n
{
public:
    EQPlotCore_xv2(const float* plotFreqs, int plotCount, const EQPointParams* points, int pointCount);
    ~EQPlotCore_xv2() override = default;
};
