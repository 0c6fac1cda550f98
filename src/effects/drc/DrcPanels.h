#pragma once

#include <functional>

class QWidget;
class Spoiler;
class ValueRegistry;

// The DRC panels of the EQ-configuration channel: a type combo box over one tab per
// type; every change sends the whole group on kEqConfig.

// The values of a DRC group (0x2101 to 0x2104) now, with its codecs and links; what is
// returned makes the panel over them later. The form, the types offered and the WDRC
// channels are decided now. Empty for another id or without a registry.
std::function<QWidget*(QWidget* parent)> createDrcPanelValues(int groupId, int channel, ValueRegistry* registry);

// 0x2101: the limiter form on ZQ33N 0.7.1.1, the channel form otherwise.
QWidget* buildDrcSettingsPanel(int channel, ValueRegistry* registry);
QWidget* buildDrc2102Panel(int channel, ValueRegistry* registry);
QWidget* buildDrc2103Panel(int channel, ValueRegistry* registry);
QWidget* buildDrc2104Panel(int channel, ValueRegistry* registry);

Spoiler* buildDrcFullForm(int channel, ValueRegistry* registry, int groupId);
Spoiler* buildDrcChannelForm(int channel, ValueRegistry* registry, int groupId, bool restrictTypes);
Spoiler* buildDrcLimiterForm(int channel, ValueRegistry* registry, int groupId);

// 0, 1 or 2: the WDRC channels that the channel's first type-2 or type-3 constraint
// naming (modeId, groupId) gives.
int wdrcChannelCount(int channel, int modeId, int groupId);
