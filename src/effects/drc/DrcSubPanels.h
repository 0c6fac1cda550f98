#pragma once

#include <QString>

#include <vector>

class DoubleValue;
class DoubleValueView;
class QGridLayout;
class QGroupBox;
class QTabWidget;
class Value;
class ValueGroup;
class ValueRegistry;

// The limiter and compressor parts of the DRC panels. Each tab returns its value list:
// the order of its values in the DRC image, which may differ from the row order.

// Threshold in dB, Q15 linear gain on the wire; step by decimals (0: 1, 2: 0.01,
// anything else one decimal, 0.1). An empty caption reads "Threshold".
DoubleValue* addDrcThresholdRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, int decimals,
                                QString caption, DoubleValueView** view);
// Start time, release time, threshold, fixed word 32768 (16 bytes). With a grid, the
// rows go below the rows it has.
QGroupBox* buildLimiterBandBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                               std::vector<Value*>& values, int releaseMaximum, QGridLayout* grid = nullptr);
// Start, release, threshold 1 and 2, fixed words 32768 and 100, ratios 1 and 2 (32 bytes).
QGroupBox* buildCompressorBandBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                                  std::vector<Value*>& values);

std::vector<Value*> addLimiterTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs);
std::vector<Value*> addCompressorTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs);
std::vector<Value*> addMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs);
std::vector<Value*> addMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs);

// The controller's flags that choose the DRC variants (false without a controller).
bool sdkIsZq33nV0711();
bool micEffectVersion();

// Dequantises a stored Q15 threshold; a value of zero or below, which has no level,
// reads as the row's minimum.
int drcThresholdFromQ15(const char* data, int length, int offset, double& out);
