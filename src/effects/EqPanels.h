#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;
class Value;
class ValueGroup;
class ValueRegistry;

// The panels of the ten EQ curve groups: a total gain and one EQPointModelValue per
// point of the group's curve, an "Edit" button opening the EQ editor, and one
// statistics row per point. Single edits go to the device as keyed writes; every
// panel sends on the channel of its module (0x1009 on kEffects, the others on kEqConfig).
// The points and their models are the mode's registry's from the start; the chart, the
// point columns and the total-gain box only once the editor first opens (or the
// registry's makeEqViews runs).

// One row of the EQ module table.
struct EqModuleDef
{
    int groupId;
    const char* title;   // translated, then filled with titleArg when it is > 0
    int titleArg;
    int channel;
    bool floatFormat;    // float32 point records, else gain Q20 and Q Q24
    bool coefficients;   // the coefficient block (0x2021)
};

// The table, in registration order; null past the end.
const EqModuleDef* eqModules(int* count);
const EqModuleDef* eqModule(int groupId);

// The values half of every builder below: the group, its values and codec now, and what
// makes the panel later (empty for an id that is none of the ten). The channel is the
// module's own.
std::function<QWidget*(QWidget* parent)> createEqModuleValues(int groupId, int channel, ValueRegistry* registry);

QWidget* buildReverberationEqPanel(int channel, ValueRegistry* registry);
QWidget* buildSongEqPanel(int channel, ValueRegistry* registry);
QWidget* buildCallEqPanel(int channel, ValueRegistry* registry);
QWidget* buildAecEqPanel(int channel, ValueRegistry* registry);
QWidget* buildSongEqFloatPanel(int channel, ValueRegistry* registry);
QWidget* buildCallEqFloatPanel(int channel, ValueRegistry* registry);
QWidget* buildAecEqFloatPanel(int channel, ValueRegistry* registry);
QWidget* buildHearAidEqPanel1(int channel, ValueRegistry* registry);
QWidget* buildHearAidEqPanel2(int channel, ValueRegistry* registry);
QWidget* buildEqCoefficientPanel(int channel, ValueRegistry* registry);

// The group with its keyed change handler, send handler and codec, bound to channel.
ValueGroup* makeEqGroup(ValueRegistry* registry, int groupId, int channel);
ValueGroup* makeEqCoefficientGroup(ValueRegistry* registry, int groupId, int channel);

// Point-record block: f32 total gain, i32 point count, u32 enable mask (bit index mod
// 32), then the 16-byte records. Appends.
void serializeEqGroup(ValueGroup* group, QByteArray& out);
// Refuses a block too short for its header or with a negative count; records of the
// first count points are read by point index, those that do not fit are skipped.
bool parseEqGroup(ValueGroup* group, const char* data, int length);
// Coefficient block: i32 total gain x 2^20, i32 m enabled points, u32 mask (bit k for
// the k-th point counted from 1), 180 x m bytes of Q20 coefficients rate-major, then
// the point-record block.
void serializeEqCoefficientGroup(ValueGroup* group, QByteArray& out);
bool parseEqCoefficientGroup(ValueGroup* group, const char* data, int length);

// The keyed write of one changed value (key, payload), as the change handlers send it.
QByteArray eqValuePayload(ValueGroup* group, Value* value, bool coefficients, int* key);

// The filters of the ZQ33N 0.7.1.1 SDK: frequencies on a 5 Hz grid within 20..20000,
// gains to 0.1 dB (half away from zero) within -12..12.
float snapEqFrequency(float hz);
float snapEqGain(float db);
