#pragma once

#include <QString>

#include <vector>

class CheckBoxValueView;
class ComboBoxView;
class DoubleValue;
class DoubleValueView;
class IntValue;
class IntValueView;
class ValueRegistry;

// Each makes the view, hands it to the mode's registry, which keeps it alive,
// and returns it. The caller puts widget() into a layout.
IntValueView* createIntValueView(ValueRegistry* registry, IntValue* value, int min, int max);
DoubleValueView* createDoubleValueView(ValueRegistry* registry, DoubleValue* value, double min, double max,
                                       double step, int decimals);
CheckBoxValueView* createCheckBoxValueView(ValueRegistry* registry, IntValue* value);
ComboBoxView* createComboBoxView(ValueRegistry* registry, IntValue* value, const std::vector<QString>& texts,
                                 const std::vector<int>& codes);
