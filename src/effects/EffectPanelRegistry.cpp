#include "effects/EffectPanelRegistry.h"

#include "effects/CallSettingsPanel.h"
#include "effects/EffectModuleDef.h"
#include "effects/EffectModulePanel.h"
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

constexpr int kFoldButtonsFrom = 5; // ids in a mode from which the fold buttons show

struct Registration
{
    int groupId;
    EffectPanelRegistry::EffectPanelBuilder builder; // null: its panel is not built yet
};

// In the order of registration. Modules whose panels come later stay listed, so the EQ
// set is complete and the order is kept when their builders arrive. Which ids are EQ
// curves is the image layout's to say (EqBlockLayout).
const Registration kRegistrations[] = {
    {0x1001, buildReverberationPanel},
    {0x1002, buildToneSettingsPanel},
    {0x1003, buildToneVoicePanel},
    {0x1004, buildEchoPanel},
    {0x1005, buildNoisePanel},
    {0x1006, buildHighPanel},
    {0x1007, buildLowPanel},
    {0x1008, buildMcFilterPanel},
    {0x1009, buildReverberationEqPanel},
    {0x100B, buildMicGainPanel},
    {0x2001, buildSongEqPanel},
    {0x2011, buildSongEqFloatPanel},
    {0x2101, buildDrcSettingsPanel},
    {0x2102, buildDrc2102Panel},
    {0x2103, buildDrc2103Panel},
    {0x2104, buildDrc2104Panel},
    {0x2002, buildCallEqPanel},
    {0x2012, buildCallEqFloatPanel},
    {0x2003, buildAecEqPanel},
    {0x2013, buildAecEqFloatPanel},
    {0x2014, buildHearAidEqPanel1},
    {0x2015, buildHearAidEqPanel2},
    {0x2021, buildEqCoefficientPanel},
    {0x2201, buildVirtualBassPanel},
    {0x2202, buildGainPanel},
    {0x2203, buildVirtualBassGainPanel},
    {0x2204, buildNoiseGatePanel},
    {0x2205, buildFrequencyShiftPanel},
    {0x2206, buildHowlingSuppressPanel},
    {0x2207, buildVoiceChangerPanel},
    {0x3000, buildCallSettingsPanel},
};

using Panels = std::vector<QPointer<Spoiler>>;

void setAllExpanded(const Panels& panels, bool expanded)
{
    for (const QPointer<Spoiler>& panel : panels) {
        if (panel)
            panel->setExpanded(expanded);
    }
}

} // namespace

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

EffectPanelRegistry::EffectPanelBuilder EffectPanelRegistry::builder(int groupId)
{
    const auto it = builderMap().find(groupId);
    return it == builderMap().end() ? nullptr : it->second;
}

void registerEffectPanels()
{
    for (const Registration& r : kRegistrations) {
        if (r.builder)
            EffectPanelRegistry::builderMap()[r.groupId] = r.builder;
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
    // The regular modules get their values now and their sections when the mode is
    // first shown; the others are built whole now and wait in the layout. The fold
    // buttons, the stretch and the sections come with the first showing, each in its place.
    struct Pending
    {
        const EffectModuleDef* module;
        ValueGroup* group;
        int index; // among the layout's items once every panel is in
    };
    auto pending = std::make_shared<std::vector<Pending>>();
    auto panels = std::make_shared<Panels>();
    QVBoxLayout* modeLayout = nullptr;
    int index = 1; // after the button row
    for (int id : groupIds) {
        const EffectPanelRegistry::EffectPanelBuilder build = EffectPanelRegistry::builder(id);
        if (!build)
            continue;
        if (const EffectModuleDef* module = fixedEffectModule(id)) {
            if (ValueGroup* group = createModuleValues(*module, registry))
                pending->push_back({module, group, index++});
            continue;
        }
        QWidget* panel = build(channel, registry);
        if (!panel)
            continue;
        if (!modeLayout)
            modeLayout = new QVBoxLayout;
        modeLayout->addWidget(panel);
        ++index;
        // Only collapsible sections take part in folding.
        if (auto* section = qobject_cast<Spoiler*>(panel))
            panels->emplace_back(section);
    }
    registry->setPanelLayout(modeLayout);
    const bool showFold = int(groupIds.size()) >= kFoldButtonsFrom;
    const bool held = modeLayout != nullptr;
    registry->setPanelCompletion([registry, held, pending, panels, showFold] {
        QVBoxLayout* layout = registry->panelLayout();
        if (held && !layout)
            return; // whoever took the panels deleted them
        if (!layout) {
            layout = new QVBoxLayout;
            registry->setPanelLayout(layout);
        }
        auto* buttonRow = new QHBoxLayout;
        auto* unfold = new QPushButton(QObject::tr("Unfold All"));
        auto* fold = new QPushButton(QObject::tr("Fold All"));
        buttonRow->addWidget(unfold);
        buttonRow->addSpacing(10);
        buttonRow->addWidget(fold);
        buttonRow->addStretch();
        layout->insertLayout(0, buttonRow);
        for (const Pending& p : *pending) {
            QWidget* panel = buildModuleWidgets(*p.module, registry, p.group);
            if (!panel)
                continue;
            layout->insertWidget(p.index, panel);
            if (auto* section = qobject_cast<Spoiler*>(panel))
                panels->emplace_back(section);
        }
        layout->addStretch();
        QObject::connect(unfold, &QPushButton::clicked, unfold, [panels] { setAllExpanded(*panels, true); });
        QObject::connect(fold, &QPushButton::clicked, fold, [panels] { setAllExpanded(*panels, false); });
        unfold->setVisible(showFold);
        fold->setVisible(showFold);
    });
}

void linkGroupValues(const std::vector<GroupConstraint>& constraints,
                     const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    const int modeCount = int(modes.size());
    for (const GroupConstraint& c : constraints) {
        if (c.type != 1 || c.args.size() != 2)
            continue;
        const auto& [modeA, groupIdA] = c.args[0];
        const auto& [modeB, groupIdB] = c.args[1];
        if (modeA < 0 || modeA >= modeCount || modeB < 0 || modeB >= modeCount || !modes[modeA] || !modes[modeB])
            continue;
        ValueGroup* a = modes[modeA]->registry()->findGroup(groupIdA);
        ValueGroup* b = modes[modeB]->registry()->findGroup(groupIdB);
        if (!a || !b)
            continue;
        for (int id = 1; id <= 4; ++id)
            linkValues(a, b, id);
    }
}

int eqSegmentCountAt(const QByteArray& data, int groupId, int offset)
{
    return EqBlockLayout::segmentCountAt(data, groupId, offset);
}
