#pragma once

#include <functional>
#include <vector>

class QWidget;
class ValueRegistry;
struct EffectModuleDef;

// The nine fixed modules of the audio-effects channel, 0x1001 to 0x1008 and 0x100B.
// Every change sends the module's whole group on kEffects and "reset" resets it on
// kEffects, whatever channel the builder is called with.
const std::vector<EffectModuleDef>& fixedEffectModules();
// The module of that group id in the table, or null.
const EffectModuleDef* fixedEffectModule(int groupId);

// The values of the module now, its section when it is first shown.
std::function<QWidget*(QWidget* parent)> createFixedModuleValues(int groupId, int channel, ValueRegistry* registry);

QWidget* buildReverberationPanel(int channel, ValueRegistry* registry);
QWidget* buildToneSettingsPanel(int channel, ValueRegistry* registry);
QWidget* buildToneVoicePanel(int channel, ValueRegistry* registry);
QWidget* buildEchoPanel(int channel, ValueRegistry* registry);
QWidget* buildNoisePanel(int channel, ValueRegistry* registry);
QWidget* buildHighPanel(int channel, ValueRegistry* registry);
QWidget* buildLowPanel(int channel, ValueRegistry* registry);
QWidget* buildMcFilterPanel(int channel, ValueRegistry* registry);
QWidget* buildMicGainPanel(int channel, ValueRegistry* registry);
