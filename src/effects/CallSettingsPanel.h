#pragma once

#include <functional>

class QByteArray;
class QGridLayout;
class QGroupBox;
class QWidget;
class Value;
class ValueGroup;
class ValueRegistry;

// Group 0x3000 of the echo-cancellation channel: call gains, the echo-cancellation
// mode and the AGC, AEC, ES and ANS tuning. Each edit goes to the device as one
// single-value write under the value's id; the byte image starts with a check word.
// The panel is a plain widget of five boxes, never folded.
QWidget* buildCallSettingsPanel(int channel, ValueRegistry* registry);
// The same in two steps: the group and its values now, the five boxes when the panel is
// first shown.
std::function<QWidget*(QWidget* parent)> createCallSettingsValues(int groupId, int channel, ValueRegistry* registry);
ValueGroup* makeCallSettingsGroup(int channel, ValueRegistry* registry, int groupId, int blockTag);

// One box each, its values appended to the group at once.
QGroupBox* buildCallGainBox(int channel, ValueRegistry* registry, ValueGroup* group, QGridLayout** grid);
QGroupBox* buildAgcBox(int channel, ValueRegistry* registry, ValueGroup* group);
QGroupBox* buildAecBox(int channel, ValueRegistry* registry, ValueGroup* group);
QGroupBox* buildEsBox(int channel, ValueRegistry* registry, ValueGroup* group);
QGroupBox* buildAnsBox(int channel, ValueRegistry* registry, ValueGroup* group);

// Header word ((value bytes << 20) | (tag << 8) | low byte of their CRC-16), then the values.
void serializeCallSettings(int blockTag, ValueGroup* group, QByteArray& out);
// The value bytes only (no header), each value in group order; a value that does not fit
// keeps its setting. Refused, changing nothing, when a value the bytes reach refuses its
// bytes (a number that is not finite or lies outside its range).
bool parseCallSettings(ValueGroup* group, const char* data, int length);
// A whole stored image: refused unless its header word names the tag, the size of the
// group's value bytes and their CRC; then the values.
bool parseCallSettingsImage(int blockTag, ValueGroup* group, const char* data, int length);

void sendCallSettingValue(int channel, ValueGroup* group, Value* value);
void sendCallSettings(int channel, ValueGroup* group);
