#pragma once

#include "effects/drc/WdrcBlocks.h"

#include <QString>
#include <QStringList>

#include <vector>

class QCustomPlot;
class QGroupBox;
class QSplitter;
class QTabWidget;
class Value;
class ValueGroup;
class ValueRegistry;

// The WDRC parts of the DRC panels: the curve box of the full form (a point curve on
// the WDRC curve editor) and the channel box of the channel form (a two-point curve
// from six numbers).

QSplitter* buildWdrcCurveBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                             std::vector<Value*>& values, WdrcCurveSlots& parts);
QGroupBox* buildTwoPointWdrcBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                                std::vector<Value*>& values, ChannelWdrcSlots& parts);
QGroupBox* buildChannelWdrcBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                               std::vector<Value*>& values, ChannelWdrcSlots& parts);
void redrawTwoPointCurve(QCustomPlot* plot, const ChannelWdrcSlots& parts);

// The full form's "WDRC" tab; returns its value list.
std::vector<Value*> addWdrcTab(WdrcCurveSlots& parts, ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs);

struct MultiBandWdrcTab
{
    Value* crossover = nullptr;
    Value* dividerOrder = nullptr;
    std::vector<WdrcCurveSlots> bands;
    std::vector<Value*> values; // the whole tab's value list
};
MultiBandWdrcTab addMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs,
                                     const QStringList& bandNames);
