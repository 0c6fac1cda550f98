/*
 * Runs the parallel core's constructor on row 4, which matches row 1 except in version and name.
 */
#include "eq/EQPlotCore_zq20x.h"

EQPlotCore_zq20x::EQPlotCore_zq20x(const float* plotFreqs, int plotCount, const EQPointParams* points,
                                   int pointCount)
    : EQPlotCore_HardWareVerison(*eqPlotCoreVariant(4), plotFreqs, plotCount, points, pointCount)
{
}
