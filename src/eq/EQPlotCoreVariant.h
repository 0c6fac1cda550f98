#pragma once

// What sets the EQ plot-core variants apart; one row per EQ version.
enum class EQCombine {
    Cascade,   // the curve is the product of all sections (sum in dB)
    Parallel,  // the curve is 1 + sum of (linear gain - 1) * H over the points
};

enum class EQGuards {
    Base,   // flat at or above half the rate and where the bandwidth crosses it
    Zq61n,  // flat at or below 10 Hz, at or above 0.45 * rate, and when quantised unstable
};

enum class EQExportFormat {
    Q20,           // c0..c4, value * 2^20
    Q20IntRatios,  // c0..c2 as Q20, the numerator ratios c3, c4 as plain integers
    Q22Reordered,  // c2, c1, c4, c0, c3, value * 2^22
};

struct EQPlotCoreVariant {
    int version;
    const char* className;
    EQCombine combine;
    EQGuards guards;
    EQExportFormat exportFormat;
};

constexpr int kEQVersionCount = 5;

// The row of an EQ version 0..4, or null for any other value.
const EQPlotCoreVariant* eqPlotCoreVariant(int version);
