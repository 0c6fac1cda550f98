#pragma once

#include "model/GroupConstraint.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class ModeContext;
class QByteArray;
class QWidget;
class ValueRegistry;

// The effect-module registry: which group id is shown by which panel builder, and which
// group ids are EQ curves. Filled once at start-up by registerEffectPanels and only read
// afterwards. GUI thread only.
class EffectPanelRegistry
{
public:
    // Creates the module's groups and values in the registry and returns its panel.
    using EffectPanelBuilder = QWidget* (*)(int channel, ValueRegistry* registry);
    // Makes the panel over values that already exist, as a child of parent (null: no
    // parent); returns null when there is nothing to show. Run at most once, while the
    // registry stands.
    using EffectPanelMaker = std::function<QWidget*(QWidget* parent)>;
    // The first half of a builder: creates the module's groups and values in the
    // registry now, and returns what makes its panel later (empty when nothing was made).
    // Whatever the panel depends on is decided here, not when it is made.
    using EffectValueBuilder = EffectPanelMaker (*)(int groupId, int channel, ValueRegistry* registry);

    static const std::map<int, EffectPanelBuilder>& builders() { return builderMap(); }
    static const std::set<int>& eqGroupIds() { return eqIdSet(); }
    // The builder of the id, or null.
    static EffectPanelBuilder builder(int groupId);
    // The values half of the id's builder, or null for an id without one.
    static EffectValueBuilder valueBuilder(int groupId);

private:
    friend void registerEffectPanels();
    static std::map<int, EffectPanelBuilder>& builderMap();
    static std::map<int, EffectValueBuilder>& valueBuilderMap();
    static std::set<int>& eqIdSet();
};

// Fills both tables, and installs the panel container and the group linker in the
// value model and the controller. Calling it again re-assigns the same entries.
void registerEffectPanels();

bool isEqGroup(int groupId);

// Builds the panels of one mode into a vertical layout stored in the registry's panel
// layout: a row of "Unfold All" and "Fold All" (shown for 5 or more ids, counted before
// unknown ids are skipped), then one panel per known id in order, then a stretch. The
// layout and its widgets have no parent until a page takes them. The values come at
// once; the panels, the buttons and the stretch come with the registry's first
// panelLayout() (the mode first shown).
void createEffectPanels(int channel, ValueRegistry* registry, const std::vector<int>& groupIds);

// Type-1 constraints of exactly two (mode index, group id) pairs: values 1 to 4 of the
// first group lead the values of the second. Anything else is ignored.
void linkGroupValues(const std::vector<GroupConstraint>& constraints,
                     const std::vector<std::shared_ptr<ModeContext>>& modes);

// The segment count of the EQ group whose payload starts at offset: the 32-bit word 4
// bytes in; for the coefficient group 0x2021 the count of its embedded point block,
// behind its coefficient sections. 0 when the data is too short or the layout is impossible.
int eqSegmentCountAt(const QByteArray& data, int groupId, int offset);
