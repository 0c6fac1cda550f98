#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The arithmetic of the touch-key training: statistics of the recorded runs, the
// two-run and curve analyses, their checks, the sensitivity tables and the C source
// text. No widgets, no files.

// Live statistics of one run.
struct TouchRunStats
{
    int32_t min = 999999;
    int32_t max = 0;
    int64_t sum = 0;
    int32_t count = 0;
};

// Counters and summary of one run; counter is the x of the next plotted sample.
struct TouchRunSummary
{
    int32_t counter = 0;
    int32_t max = 0;
    int32_t min = 0;
    int32_t avg = 0;
    int32_t diff = 0;
};

// Fixed thresholds, the same for a training and for the processing of saved files.
struct TouchAnalysisParams
{
    double minVariance = 0.0025;
    double windowFactor = 6;
    double outlierFactor = 10;
    double downFraction = 0.35;
    double maxRateSpread = 0.2;
    double minRef = 1000;
    double maxJitter = 32;
    double minChange = 100;
    double minRate = 0.01;
    double minTableJitter = 10;
};

struct TouchAnalysisResult
{
    double rate = 0;
    double ref = 0;
    double touchAvg = 0;
    double variance = 0;
    double upAvg = 0;
    double minDown = 0;
    double maxDown = 0;
    double noTouchRange = 0;
    double randomRange = 0;
    double touchRange = 0;
    double depth = 0;
    double noTouchRange2 = 0;
    double randomRange2 = 0;
};

// One level of the sensitivity table.
struct SensitivityTableRow
{
    int32_t cfg0 = 0;
    int32_t cfg1 = 0;
    int32_t cfg2 = 0;
};

bool operator==(const SensitivityTableRow& a, const SensitivityTableRow& b);

namespace touch {

using Packets = std::vector<std::shared_ptr<QByteArray>>;

constexpr int kLevels = 10;

double maxOf(const std::vector<double>& v);
double minOf(const std::vector<double>& v);
double meanOf(const std::vector<double>& v);
double sampleStdDev(const std::vector<double>& v);
double sampleStdDevAround(const std::vector<double>& v, double mean);
// Keeps, in order, the elements within [centre - width, centre + width].
void removeOutliers(std::vector<double>& v, double centre, double width);

// Adds 0.5 and truncates, saturating in int32 (NaN gives 0).
int32_t roundHalfUp(double v);

// The u16 little-endian samples of the packets, in order (an odd last byte is ignored).
std::vector<double> packetsToSamples(const Packets& packets);

// max, min, integer mean and max - min over every sample of the packets; false (and
// the summary untouched) when they hold no sample at all.
bool computePacketStats(const Packets& packets, TouchRunSummary& summary);

// The curve analysis; noTouch loses its outliers. False when a run has no samples.
bool analyseTouchCurves(TouchAnalysisResult& result, const TouchAnalysisParams& params, std::vector<double>& noTouch,
                        const std::vector<double>& touch, const std::vector<double>& random);

// Appends the messages of the checks; true when one of them failed.
bool checkTouchAnalysis(const TouchAnalysisParams& params, const TouchAnalysisResult& result,
                        std::vector<QString>& errors);
bool checkRatioVariance(const TouchAnalysisParams& params, const std::vector<double>& ratios,
                        std::vector<QString>& errors);
// On row 0 of a table; an empty table is abnormal.
bool isTableAbnormal(const std::vector<SensitivityTableRow>& table);

// The two-run table from the summaries of both runs.
struct TwoRunTable
{
    int32_t th1 = 0;
    int32_t th2 = 0;
    std::vector<SensitivityTableRow> rows;
    // The training is out of bounds: a zero mean, or level 0 too small.
    bool failed = false;
};
TwoRunTable twoRunTable(const TouchRunSummary& noTouch, const TouchRunSummary& touch);

// The table of the multiple-file processing from the per-file results.
struct MultipleFileTable
{
    double avgRef = 0;
    double avgNoise = 0;
    double avgRate = 0;
    double diff = 0;
    std::vector<double> rates;
    std::vector<SensitivityTableRow> rows;
};
MultipleFileTable multipleFileTable(const TouchAnalysisParams& params, const std::vector<TouchAnalysisResult>& files);

// "    {%1, %2, %3}, // level %4\n" with each number right-aligned in 5 characters.
QString tableRowLine(const SensitivityTableRow& row, int level);
// "%1 %2 %3 %4": the level in 2 characters, the numbers in 3.
QString tableReportLine(const SensitivityTableRow& row, int level);
// "#define %1\t%2 // %3\n"
QString defineLine(const QString& name, int value, const QString& comment);

struct SensitivitySource
{
    std::vector<QString> headerLines;
    bool tableValid = true;
    int channelIndex = 0;
    std::vector<SensitivityTableRow> table;
    std::vector<QString> defineLines;
    QString sdkLevelsLine; // the translated "// SDK uses following levels:"
};
QString sensitivityTableSource(const SensitivitySource& source);

// Text from the device that goes into a file name: path separators, characters that
// file systems refuse and control characters become "_", leading dots go.
QString safeFileName(const QString& text);

// The 6-byte try-level payload: the low 16 bits of cfg0, cfg1, cfg2, little-endian.
QByteArray levelPayload(const SensitivityTableRow& row);

} // namespace touch
