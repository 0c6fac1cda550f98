/*
 * Finds the panel builders by group id and drives the creation of a mode's values and panels.
 * registerEffectPanels copies the static table into maps and installs createEffectPanels and
 * linkGroupValues as hooks; it has to run first, because lookups find nothing until then.
 * createEffectPanels builds the values at once and leaves a callback in the registry that makes
 * the widgets later. Between these halves the panel makers live in a shared vector that the
 * callback owns.
 */
#include "effects/EffectPanelRegistry.h"

#include "effects/CallSettingsPanel.h"
#include "effects/EffectRows.h"
#include "effects/EqChannelModules.h"
#include "effects/EqPanels.h"
#include "effects/FixedEffectModules.h"
#include "effects/drc/DrcPanels.h"
#include "model/GroupValueLinker.h"
#include "values/EqBlockLayout.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "widgets/Spoiler.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// Compared with the number of ids asked for, not of panels made: four ids hide the buttons and
// five show them, even if one of the five has no builder.
constexpr int kFoldButtonsFrom = 5; // ids in a mode from which the fold buttons show

struct Registration
{
    int groupId;
    EffectPanelRegistry::EffectPanelBuilder builder; // values and panel at once
    EffectPanelRegistry::EffectValueBuilder values;  // values now, panel when first shown
};

// In the order of registration. Which ids are EQ curves is the image layout's to say
// (EqBlockLayout).
const Registration kRegistrations[] = {
    {0x1001, buildReverberationPanel, createFixedModuleValues},
    {0x1002, buildToneSettingsPanel, createFixedModuleValues},
    {0x1003, buildToneVoicePanel, createFixedModuleValues},
    {0x1004, buildEchoPanel, createFixedModuleValues},
    {0x1005, buildNoisePanel, createFixedModuleValues},
    {0x1006, buildHighPanel, createFixedModuleValues},
    {0x1007, buildLowPanel, createFixedModuleValues},
    {0x1008, buildMcFilterPanel, createFixedModuleValues},
    {0x1009, buildReverberationEqPanel, createEqModuleValues},
    {0x100B, buildMicGainPanel, createFixedModuleValues},
    {0x2001, buildSongEqPanel, createEqModuleValues},
    {0x2011, buildSongEqFloatPanel, createEqModuleValues},
    {0x2101, buildDrcSettingsPanel, createDrcPanelValues},
    {0x2102, buildDrc2102Panel, createDrcPanelValues},
    {0x2103, buildDrc2103Panel, createDrcPanelValues},
    {0x2104, buildDrc2104Panel, createDrcPanelValues},
    {0x2002, buildCallEqPanel, createEqModuleValues},
    {0x2012, buildCallEqFloatPanel, createEqModuleValues},
    {0x2003, buildAecEqPanel, createEqModuleValues},
    {0x2013, buildAecEqFloatPanel, createEqModuleValues},
    {0x2014, buildHearAidEqPanel1, createEqModuleValues},
    {0x2015, buildHearAidEqPanel2, createEqModuleValues},
    {0x2021, buildEqCoefficientPanel, createEqModuleValues},
    {0x2201, buildVirtualBassPanel, createEqChannelModuleValues},
    {0x2202, buildGainPanel, createEqChannelModuleValues},
    {0x2203, buildVirtualBassGainPanel, createEqChannelModuleValues},
    {0x2204, buildNoiseGatePanel, createEqChannelModuleValues},
    {0x2205, buildFrequencyShiftPanel, createEqChannelModuleValues},
    {0x2206, buildHowlingSuppressPanel, createEqChannelModuleValues},
    {0x2207, buildVoiceChangerPanel, createEqChannelModuleValues},
    {0x3000, buildCallSettingsPanel, createCallSettingsValues},
};

using Panels = std::vector<QPointer<Spoiler>>;

// A QPointer turns null when its panel is destroyed, so panels deleted since the list was made are
// passed over.
void setAllExpanded(const Panels& panels, bool expanded)
{
    for (const QPointer<Spoiler>& panel : panels) {
        if (panel)
            panel->setExpanded(expanded);
    }
}

} // namespace

// A static inside the function is made at the first call, so the map exists even if another static
// initialiser asks for it. The reference lets registerEffectPanels fill it; eqIdSet and
// valueBuilderMap work the same way.
std::map<int, EffectPanelRegistry::EffectPanelBuilder>& EffectPanelRegistry::builderMap()
{
    static std::map<int, EffectPanelBuilder> map;
    return map;
}

std::set<int>& EffectPanelRegistry::eqIdSet()
{
    static std::set<int> set;
    return set;
}

std::map<int, EffectPanelRegistry::EffectValueBuilder>& EffectPanelRegistry::valueBuilderMap()
{
    static std::map<int, EffectValueBuilder> map;
    return map;
}

// Uses find, because operator[] would add an empty entry for each unknown id. An unknown id gives
// null.
EffectPanelRegistry::EffectPanelBuilder EffectPanelRegistry::builder(int groupId)
{
    const auto it = builderMap().find(groupId);
    return it == builderMap().end() ? nullptr : it->second;
}

EffectPanelRegistry::EffectValueBuilder EffectPanelRegistry::valueBuilder(int groupId)
{
    const auto it = valueBuilderMap().find(groupId);
    return it == valueBuilderMap().end() ? nullptr : it->second;
}

void registerEffectPanels()
{
    for (const Registration& r : kRegistrations) {
        // Assigning through operator[] makes a second registration rewrite the same entries, and
        // of two table rows with one id the later wins.
        if (r.builder)
            EffectPanelRegistry::builderMap()[r.groupId] = r.builder;
        // An id gets a value builder only together with a panel builder. createEffectPanels looks
        // at the value builders alone, so an id without one shows nothing there.
        if (r.builder && r.values)
            EffectPanelRegistry::valueBuilderMap()[r.groupId] = r.values;
        if (EqBlockLayout::isEqGroup(r.groupId))
            EffectPanelRegistry::eqIdSet().insert(r.groupId);
    }
    setEffectPanelBuilder(createEffectPanels);
    setGroupValueLinker(linkGroupValues);
}

bool isEqGroup(int groupId)
{
    return EqBlockLayout::isEqGroup(groupId);
}

void createEffectPanels(int channel, ValueRegistry* registry, const std::vector<int>& groupIds)
{
    if (!registry)
        return;
    // The values now; the panels, the fold buttons and the stretch when the mode is
    // first shown.
    auto makers = std::make_shared<std::vector<EffectPanelRegistry::EffectPanelMaker>>();
    // The order of groupIds becomes the order of the panels. An id without a value builder, or
    // whose builder returns an empty maker, is left out and the rest go on.
    for (int id : groupIds) {
        if (const EffectPanelRegistry::EffectValueBuilder values = EffectPanelRegistry::valueBuilder(id)) {
            if (EffectPanelRegistry::EffectPanelMaker make = values(id, channel, registry))
                makers->push_back(std::move(make));
        }
    }
    // There is no layout until the callback below runs and sets the real one.
    registry->setPanelLayout(nullptr);
    // Worked out now and captured by value, since groupIds is a reference to the caller's vector
    // and may be gone when the callback runs.
    const bool showFold = int(groupIds.size()) >= kFoldButtonsFrom;
    // The registry is captured as a raw pointer and must be alive when this runs. The makers are
    // shared, so they outlast this function and copying the callback does not copy them.
    registry->setPanelCompletion([registry, makers, showFold](QWidget* host) {
        // Made in the host, when there is one: a panel moved into a parent after it was
        // made has all its widgets re-styled.
        auto* layout = new QVBoxLayout(host);
        registry->setPanelLayout(layout);
        auto* buttonRow = new QHBoxLayout;
        auto* unfold = new QPushButton(QObject::tr("Unfold All"));
        auto* fold = new QPushButton(QObject::tr("Fold All"));
        buttonRow->addWidget(unfold);
        buttonRow->addSpacing(10);
        buttonRow->addWidget(fold);
        buttonRow->addStretch();
        layout->addLayout(buttonRow);
        // Shared by both click handlers. They are connected after the loop but would see later
        // additions too, as they hold the list itself and not a copy.
        auto panels = std::make_shared<Panels>();
        for (const EffectPanelRegistry::EffectPanelMaker& make : *makers) {
            QWidget* panel = make(host);
            if (!panel)
                continue;
            layout->addWidget(panel);
            // Only collapsible sections take part in folding.
            if (auto* section = qobject_cast<Spoiler*>(panel))
                panels->emplace_back(section);
        }
        // Added last, so spare height collects below the panels and does not spread between them.
        layout->addStretch();
        // The button is its own context object, so the connection ends with it and releases its
        // hold on the panel list.
        QObject::connect(unfold, &QPushButton::clicked, unfold, [panels] { setAllExpanded(*panels, true); });
        QObject::connect(fold, &QPushButton::clicked, fold, [panels] { setAllExpanded(*panels, false); });
        // The buttons are made in any case and hidden for short lists. In a host they have a
        // parent by now; showing a widget without one would open it as a separate window.
        unfold->setVisible(showFold);
        fold->setVisible(showFold);
    });
}

// Handles constraints of type 1 with exactly two arguments, each a mode index and a group id. The
// index is a position in modes, not a sequence number: {0, 0x2001} and {1, 0x2001} tie that group
// of the first mode to the same group of the second. A constraint that does not resolve is skipped
// and the others still apply.
void linkGroupValues(const std::vector<GroupConstraint>& constraints,
                     const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    const int modeCount = int(modes.size());
    for (const GroupConstraint& c : constraints) {
        if (c.type != 1 || c.args.size() != 2)
            continue;
        const auto& [modeA, groupIdA] = c.args[0];
        const auto& [modeB, groupIdB] = c.args[1];
        // The bounds come before the null tests, which index the vector.
        if (modeA < 0 || modeA >= modeCount || modeB < 0 || modeB >= modeCount || !modes[modeA] || !modes[modeB])
            continue;
        ValueGroup* a = modes[modeA]->registry()->findGroup(groupIdA);
        ValueGroup* b = modes[modeB]->registry()->findGroup(groupIdB);
        if (!a || !b)
            continue;
        // Links the values with ids 1 to 4 and leaves any others in the two groups unlinked.
        for (int id = 1; id <= 4; ++id)
            linkValues(a, b, id);
    }
}

// Adds no check of its own; what an offset beyond the data gives is decided by EqBlockLayout.
int eqSegmentCountAt(const QByteArray& data, int groupId, int offset)
{
    return EqBlockLayout::segmentCountAt(data, groupId, offset);
}
