/*
 * Runs the zq61n constructor on row 3, whose Q22Reordered format changes the exported words.
 */
#include "eq/EQPlotCore_xv2.h"

EQPlotCore_xv2::EQPlotCore_xv2(const float* plotFreqs, int plotCount, const EQPointParams* points,
                               int pointCount)
    : EQPlotCore_zq61n(*eqPlotCoreVariant(3), plotFreqs, plotCount, points, pointCount)
{
}
