/*
 * Maps an EQ version to its row in a constant table, handing out a pointer into static storage
 * that callers share and do not free.
 */
#include "eq/EQPlotCoreVariant.h"

namespace {

// Row i must hold version i, since the lookup indexes without comparing.
const EQPlotCoreVariant kVariants[kEQVersionCount] = {
    {0, "EQPlotCore", EQCombine::Cascade, EQGuards::Base, EQExportFormat::Q20},
    {1, "EQPlotCore_HardWareVerison", EQCombine::Parallel, EQGuards::Base, EQExportFormat::Q20IntRatios},
    {2, "EQPlotCore_zq61n", EQCombine::Cascade, EQGuards::Zq61n, EQExportFormat::Q20},
    {3, "EQPlotCore_xv2", EQCombine::Cascade, EQGuards::Zq61n, EQExportFormat::Q22Reordered},
    {4, "EQPlotCore_zq20x", EQCombine::Parallel, EQGuards::Base, EQExportFormat::Q20IntRatios},
};

} // namespace

const EQPlotCoreVariant* eqPlotCoreVariant(int version)
{
    return version >= 0 && version < kEQVersionCount ? &kVariants[version] : nullptr;
}
