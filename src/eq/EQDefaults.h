#pragma once

#include "eq/EQPointParams.h"

#include <vector>

constexpr int kEQPlotCount = 4000;

// EQ format code of a device to the plot-core version (0..4); codes the
// table does not know are returned as they are, so the chart keeps its core.
int eqVersionForFormat(int eqFormat);

// The default points of a curve of `count` segments: log-spaced peaking
// points from 25 Hz to 22050 Hz and, with `withPasses`, a disabled 40 Hz
// high pass and 18 kHz low pass taking the last two segments.
std::vector<EQPointParams> makeDefaultEQPoints(int count, bool withPasses);

// The chart's log-spaced plot frequencies from 20 Hz up to just below 22 kHz.
std::vector<float> makeEQPlotFrequencies(int count = kEQPlotCount);
