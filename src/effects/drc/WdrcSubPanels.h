#pragma once

#include "effects/drc/DrcSubPanels.h"
#include "effects/drc/WdrcBlocks.h"

#include <QString>
#include <QStringList>

#include <vector>

class IntValue;
class QCustomPlot;
class QGroupBox;
class QSplitter;
class Value;
class ValueGroup;
class ValueRegistry;

// The WDRC parts of the DRC panels, each in two halves: its values (made with the mode)
// and later its widgets over them. The curve box of the full form is a point curve on
// the WDRC curve editor; the channel box of the channel form a two-point curve from
// six numbers.

// Attack, release, rms time, input and output gain, detect mode, precision, then the
// points, appended to the tab.
void createWdrcCurveValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, WdrcCurveSlots& parts);
// The editor shows the points the box holds and edits them from now on.
QSplitter* buildWdrcCurveBox(ValueRegistry* registry, ValueGroup* group, const WdrcCurveSlots& parts);
// The six two-point numbers, attack, release, rms time, detect mode (id 6) and curve
// mode (id 5), appended to the tab.
void createChannelWdrcValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, ChannelWdrcSlots& parts);
QGroupBox* buildChannelWdrcBox(ValueRegistry* registry, const ChannelWdrcSlots& parts, const QString& title);
void redrawTwoPointCurve(QCustomPlot* plot, const ChannelWdrcSlots& parts);

// The full form's "WDRC" tab over one curve box.
DrcTabValues createWdrcTab(ValueRegistry* registry, ValueGroup* group, WdrcCurveSlots& parts);
void addWdrcTab(ValueRegistry* registry, ValueGroup* group, const DrcTabValues& tab, const WdrcCurveSlots& parts,
                LazyTabWidget* tabs);

struct MultiBandWdrcTab
{
    DrcTabValues values; // the whole tab
    IntValue* crossover = nullptr;
    IntValue* dividerOrder = nullptr;
    std::vector<WdrcCurveSlots> bands;
    std::vector<std::vector<Value*>> bandImages; // each band's values, reset by its page
};
MultiBandWdrcTab createMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, int bandCount);
// One inner page per band name.
void addMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, const MultiBandWdrcTab& tab,
                         const QStringList& bandNames, LazyTabWidget* tabs);
