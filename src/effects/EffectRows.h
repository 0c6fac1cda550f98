#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class DoubleValue;
class DoubleValueView;
class IntValue;
class IntValueView;
class QByteArray;
class QGridLayout;
class QLayout;
class Value;
class ValueGroup;
class ValueRegistry;

// The rows the module panels are built of: caption (column 0), the value's widget
// (column 1) and the range with its unit, or a combo row's unit (column 2), appended
// at the grid's first free row. Each creates the value in the registry and appends it
// to the group with the byte size, so the order of the rows is the order of the bytes.
// Captions and units arrive as they are to be shown.

// An on/off integer. A null group leaves the value outside every group, with the byte size.
Value* addCheckBoxRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                      const QString& caption, QGridLayout* layout);
// An integer chosen from items; item i stands for codes[i]. Column 2 only with a unit.
Value* addComboBoxRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                      const QStringList& itemTexts, const std::vector<int>& itemCodes, const QString& caption,
                      QGridLayout* layout, const QString& unit);
// An integer in [minimum, maximum]. viewOut (when given) receives the view before the
// widgets are placed; visible false hides the row's widgets (they keep their cells).
Value* addIntValueRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue, int minimum,
                      int maximum, const QString& caption, const QString& unit, QGridLayout* layout,
                      IntValueView** viewOut = nullptr, bool visible = true);
// A real in [minimum, maximum] with the spin box's step and decimals.
Value* addDoubleValueRow(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                         double minimum, double maximum, double step, int decimals, const QString& caption,
                         const QString& unit, QGridLayout* layout, DoubleValueView** viewOut = nullptr);

// The two halves of those rows, for panels made after their values: the value in the
// registry and the group (as above), and later its row of widgets.
IntValue* createRowIntValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                            bool isSigned);
DoubleValue* createRowDoubleValue(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                                  double minimum, double maximum);
bool anyNegative(const std::vector<int>& codes);
void placeCheckBoxRow(ValueRegistry* registry, IntValue* value, const QString& caption, QGridLayout* layout);
void placeComboBoxRow(ValueRegistry* registry, IntValue* value, const QStringList& itemTexts,
                      const std::vector<int>& itemCodes, const QString& caption, QGridLayout* layout,
                      const QString& unit);
void placeIntValueRow(ValueRegistry* registry, IntValue* value, int minimum, int maximum, const QString& caption,
                      const QString& unit, QGridLayout* layout, IntValueView** viewOut = nullptr,
                      bool visible = true);
void placeDoubleValueRow(ValueRegistry* registry, DoubleValue* value, double minimum, double maximum, double step,
                         int decimals, const QString& caption, const QString& unit, QGridLayout* layout,
                         DoubleValueView** viewOut = nullptr);

// "range (min~max)unit"; reals in 'g' with 6 significant digits.
QString rangeText(int minimum, int maximum, const QString& unit);
QString rangeText(double minimum, double maximum, const QString& unit);

// "reset" buttons, added to layout. A click resets the whole group, or only the listed
// values (the list is copied now), on the channel, and sends the group once.
void addResetGroupButton(int channel, ValueGroup* group, QLayout* layout);
void addResetValuesButton(int channel, ValueGroup* group, const std::vector<Value*>& values, QLayout* layout);
// The same on the fixed channels: kEffects for the effect modules, kEqConfig for the EQ
// configuration family.
void addEffectChannelResetButton(ValueGroup* group, QLayout* layout);
void addEqChannelResetButton(ValueGroup* group, const std::vector<Value*>& values, QLayout* layout);

// Change handlers that send the whole group on a fixed channel, whatever changed.
void sendEqChannelGroup(ValueGroup* group, Value* changed);
void sendEffectChannelGroup(ValueGroup* group, Value* changed);

// Appends the low 8 bits of value.
void appendByte(int value, QByteArray& out);

// From now on every change of the leader group's value with that id is copied into the
// follower group's value with the id, whose widget is disabled (also one made later). The follower is not
// brought to the leader's value now. Missing values: nothing happens.
void linkValues(ValueGroup* leader, ValueGroup* follower, int id);
// Links all values of the group with that id, the first leading.
void linkValuesWithId(ValueGroup* group, int id);
// The first value leads the others; fewer than two values: nothing happens.
void linkValueList(const std::vector<Value*>& values);
