#pragma once

#include <QString>

#include <vector>

class DoubleValue;
class DoubleValueView;
class IntValue;
class QGridLayout;
class QGroupBox;
class LazyTabWidget;
class Value;
class ValueGroup;
class ValueRegistry;

// The limiter and compressor parts of the DRC panels, each in two halves: its values
// (made with the mode, in the order of the group) and later its widgets over them.

// The values of one tab: `image` in the order of the DRC image, which may differ from
// the row order; `rows` those that get a row of widgets, in the order they are made.
struct DrcTabValues
{
    std::vector<Value*> image;
    std::vector<Value*> rows;
};

// Start time, release time, threshold, fixed word 32768 (16 bytes). What the rows show
// depends on the controller's flags, so it is decided with the values.
struct LimiterBandValues
{
    DoubleValue* threshold = nullptr;
    IntValue* start = nullptr;
    IntValue* release = nullptr;
    int thresholdDecimals = 1;
    int startMaximum = 100;
    int releaseMaximum = 1500;
    bool releaseShown = true;
};

// Start, release, threshold 1 and 2, fixed words 32768 and 100, ratios 1 and 2 (32 bytes).
struct CompressorBandValues
{
    DoubleValue* threshold1 = nullptr;
    DoubleValue* threshold2 = nullptr;
    IntValue* ratio1 = nullptr;
    IntValue* ratio2 = nullptr;
    IntValue* start = nullptr;
    IntValue* release = nullptr;

    std::vector<Value*> rows() const;
};

struct CrossoverValues
{
    IntValue* low = nullptr;
    IntValue* high = nullptr;
    IntValue* divider = nullptr;
};

struct LimiterTab
{
    DrcTabValues values;
    LimiterBandValues band;
};

struct CompressorTab
{
    DrcTabValues values;
    CompressorBandValues band;
};

struct MultiBandLimiterTab
{
    DrcTabValues values;
    IntValue* wholeBandOn = nullptr;
    CrossoverValues crossovers;
    LimiterBandValues bands[3]; // low, mid, high
    LimiterBandValues wholeBand;
};

struct MultiBandCompressorTab
{
    DrcTabValues values;
    IntValue* stage = nullptr; // 3 or 2 bands; two leave the high band out
    CrossoverValues crossovers;
    CompressorBandValues bands[3]; // low, mid, high
};

// Threshold in dB, Q15 linear gain on the wire; step by decimals (0: 1, 2: 0.01,
// anything else one decimal, 0.1). An empty caption reads "Threshold".
DoubleValue* createDrcThresholdValue(ValueRegistry* registry, ValueGroup* group);
void placeDrcThresholdRow(ValueRegistry* registry, DoubleValue* value, QGridLayout* grid, int decimals,
                          QString caption, DoubleValueView** view);
DoubleValue* addDrcThresholdRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, int decimals,
                                QString caption, DoubleValueView** view);

// The band's values appended to the tab. With a grid, the box's rows go below the rows
// it has.
LimiterBandValues createLimiterBandValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab,
                                          int releaseMaximum);
QGroupBox* buildLimiterBandBox(ValueRegistry* registry, const LimiterBandValues& band, const QString& title,
                               QGridLayout* grid = nullptr);
CompressorBandValues createCompressorBandValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab);
QGroupBox* buildCompressorBandBox(ValueRegistry* registry, const CompressorBandValues& band, const QString& title);

LimiterTab createLimiterTab(ValueRegistry* registry, ValueGroup* group);
CompressorTab createCompressorTab(ValueRegistry* registry, ValueGroup* group);
MultiBandLimiterTab createMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group);
MultiBandCompressorTab createMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group);
// Each adds the tab to tabs; its page over the values (with its "reset" button) is made
// when the tab is first current.
void addLimiterTab(ValueRegistry* registry, ValueGroup* group, const LimiterTab& tab, LazyTabWidget* tabs);
void addCompressorTab(ValueRegistry* registry, ValueGroup* group, const CompressorTab& tab, LazyTabWidget* tabs);
void addMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group, const MultiBandLimiterTab& tab,
                            LazyTabWidget* tabs);
// The high band's box follows the stage from now on.
void addMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group, const MultiBandCompressorTab& tab,
                               LazyTabWidget* tabs);

// The controller's flags that choose the DRC variants (false without a controller).
bool sdkIsZq33nV0711();
bool micEffectVersion();

// Dequantises a stored Q15 threshold; a value of zero or below, which has no level,
// reads as the row's minimum.
int drcThresholdFromQ15(const char* data, int length, int offset, double& out);
