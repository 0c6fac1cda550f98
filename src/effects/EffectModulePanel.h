#pragma once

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
// One row of a description into the grid, its value appended to the group.
Value* addEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    ValueGroup* group, QGridLayout* layout);
