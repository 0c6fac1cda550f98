#pragma once

#include <functional>
#include <vector>

class QByteArray;
class QWidget;
class ValueGroup;
class ValueRegistry;
struct EffectModuleDef;

// The modules 0x2201 to 0x2207 of the EQ-configuration channel: every change sends the
// whole block on kEqConfig whatever channel the builder gets, and there is no "reset".
// The regular ones are rows of one table; the frequency shift and the voice changer
// bring their own group codecs.
const std::vector<EffectModuleDef>& eqChannelModules();
const EffectModuleDef* eqChannelModule(int groupId);

// The values of the module now (the gain's DAC limit and hint decided by the flags of
// this moment), and what makes its section when it is first shown. Empty for other ids.
std::function<QWidget*(QWidget* parent)> createEqChannelModuleValues(int groupId, int channel, ValueRegistry* registry);

// The values and the section at once.
QWidget* buildVirtualBassPanel(int channel, ValueRegistry* registry);
QWidget* buildGainPanel(int channel, ValueRegistry* registry);
QWidget* buildVirtualBassGainPanel(int channel, ValueRegistry* registry);
QWidget* buildNoiseGatePanel(int channel, ValueRegistry* registry);
QWidget* buildFrequencyShiftPanel(int channel, ValueRegistry* registry);
QWidget* buildHowlingSuppressPanel(int channel, ValueRegistry* registry);
QWidget* buildVoiceChangerPanel(int channel, ValueRegistry* registry);

// The frequency shift's 12-byte block: bypass i32, ratio i16, scale i16, flags u32
// (bit 0 use pitch shift, bit 2 use frequency shift). The parser refuses fewer than 12 bytes.
void serializeFrequencyShift(ValueGroup* group, QByteArray& out);
bool parseFrequencyShift(ValueGroup* group, const char* data, int length);
