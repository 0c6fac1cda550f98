#pragma once

#include <functional>

class QGridLayout;
class QWidget;
class Value;
class ValueGroup;
class ValueRegistry;
struct EffectModuleDef;
struct EffectRowDef;

// Builds a regular module from its description: the group (sending on the module's
// channel at every change), a collapsible section with an optional "reset" button
// and one row per row description, in byte order. Returns the section (no parent).
QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry);
// The same, also handing out the group (for panels that add to it).
QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry, ValueGroup** groupOut);
// The same in two steps, for a panel made after its values: the group with its send
// handler and one value per row (codecs installed), then the section over that group.
ValueGroup* createModuleValues(const EffectModuleDef& module, ValueRegistry* registry);
QWidget* buildModuleWidgets(const EffectModuleDef& module, ValueRegistry* registry, ValueGroup* group,
                           QWidget* parent = nullptr);
// Both steps as a values builder: the values now, and what makes the section over them
// later, in the parent given (empty when no group was made). The module must outlive
// what is returned.
std::function<QWidget*(QWidget* parent)> createModulePanelValues(const EffectModuleDef& module,
                                                                 ValueRegistry* registry,
                                                                 ValueGroup** groupOut = nullptr);
// What a values builder returned, run at once (null when it returned nothing): the
// whole builders are the two halves in a row.
QWidget* makePanelNow(const std::function<QWidget*(QWidget* parent)>& make);
// One row of a description: its value appended to the group, and its widgets bound to
// that value; addEffectRow does both at once.
Value* createEffectRowValue(const EffectRowDef& row, ValueRegistry* registry, ValueGroup* group);
void placeEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    Value* value, QGridLayout* layout);
// One row of a description into the grid, its value appended to the group.
Value* addEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    ValueGroup* group, QGridLayout* layout);
