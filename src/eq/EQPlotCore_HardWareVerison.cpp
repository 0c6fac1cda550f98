/*
 * Builds the parallel core on variant row 1, or on the row a derived class passes in, and packs
 * the whole-curve packet. The point gains come from the caller's records, while finishPackAll()
 * adds the table from the core itself.
 */
#include "eq/EQPlotCore_HardWareVerison.h"

#include "eq/EQFixedPoint.h"
#include "platform/ByteWriter.h"

EQPlotCore_HardWareVerison::EQPlotCore_HardWareVerison(const float* plotFreqs, int plotCount,
                                                       const EQPointParams* points, int pointCount)
    : EQPlotCore_HardWareVerison(*eqPlotCoreVariant(1), plotFreqs, plotCount, points, pointCount)
{
}

EQPlotCore_HardWareVerison::EQPlotCore_HardWareVerison(const EQPlotCoreVariant& variant,
                                                       const float* plotFreqs, int plotCount,
                                                       const EQPointParams* points, int pointCount)
    : EQPlotCore(variant, plotFreqs, plotCount, points, pointCount)
{
}

QByteArray EQPlotCore_HardWareVerison::packAll(const EQPointParams* points, int count,
                                               float gainDb) const
{
    if (!points || count < kPackAllPoints)
        return {};
    QByteArray packet;
    ByteWriter w(&packet);
    w.u32(6);
    w.u32(uint32_t(kPackAllPoints));
    w.fill(0, 240);  // up to offset 248
    // Ten 4-byte gains cover offsets 248 to 287; 24 zero bytes then bring the gain argument to 312
    // and the table to 316.
    for (int p = 0; p < kPackAllPoints; ++p)
        w.i32(saturatingInt32(points[p].gain));
    w.fill(0, 24);   // up to offset 312
    w.i32(saturatingInt32(gainDb));
    finishPackAll(&packet);
    return packet;
}
