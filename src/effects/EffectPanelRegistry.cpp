#include "effects/EffectPanelRegistry.h"

#include "app/Spoiler.h"
#include "effects/EffectRows.h"
#include "effects/EqPanels.h"
#include "effects/drc/DrcPanels.h"
#include "effects/FixedEffectModules.h"
#include "model/GroupValueLinker.h"
#include "platform/ByteReader.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

constexpr int kFoldButtonsFrom = 5; // ids in a mode from which the fold buttons show
constexpr int kCoefficientEqGroup = 0x2021;
constexpr int kCoefficientSectionBytes = 180; // per enabled point: 9 rates x 5 floats
constexpr int kEqBlockHeaderBytes = 12;       // gain, count or enabled points, mask

struct Registration
{
    int groupId;
    EffectPanelRegistry::EffectPanelBuilder builder; // null: its panel is not built yet
    bool eq;
};

// In the order of registration. Modules whose panels come later stay listed, so the EQ
// set is complete and the order is kept when their builders arrive.
const Registration kRegistrations[] = {
    {0x1001, buildReverberationPanel, false},
    {0x1002, buildToneSettingsPanel, false},
    {0x1003, buildToneVoicePanel, false},
    {0x1004, buildEchoPanel, false},
    {0x1005, buildNoisePanel, false},
    {0x1006, buildHighPanel, false},
    {0x1007, buildLowPanel, false},
    {0x1008, buildMcFilterPanel, false},
    {0x1009, buildReverberationEqPanel, true},
    {0x100B, buildMicGainPanel, false},
    {0x2001, buildSongEqPanel, true},
    {0x2011, buildSongEqFloatPanel, true},
    {0x2101, buildDrcSettingsPanel, false},
    {0x2102, buildDrc2102Panel, false},
    {0x2103, buildDrc2103Panel, false},
    {0x2104, buildDrc2104Panel, false},
    {0x2002, buildCallEqPanel, true},
    {0x2012, buildCallEqFloatPanel, true},
    {0x2003, buildAecEqPanel, true},
    {0x2013, buildAecEqFloatPanel, true},
    {0x2014, buildHearAidEqPanel1, true},
    {0x2015, buildHearAidEqPanel2, true},
    {0x2021, buildEqCoefficientPanel, true},
    {0x2201, nullptr, false},
    {0x2202, nullptr, false},
    {0x2203, nullptr, false},
    {0x2204, nullptr, false},
    {0x2205, nullptr, false},
    {0x2206, nullptr, false},
    {0x2207, nullptr, false},
    {0x3000, nullptr, false},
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
        if (r.eq)
            EffectPanelRegistry::eqIdSet().insert(r.groupId);
    }
    setEffectPanelBuilder(createEffectPanels);
    setGroupValueLinker(linkGroupValues);
}

bool isEqGroup(int groupId)
{
    // Read from the table itself, so readers of files and images need no registration.
    for (const Registration& r : kRegistrations) {
        if (r.groupId == groupId)
            return r.eq;
    }
    return false;
}

void createEffectPanels(int channel, ValueRegistry* registry, const std::vector<int>& groupIds)
{
    if (!registry)
        return;
    auto* modeLayout = new QVBoxLayout;
    auto* buttonRow = new QHBoxLayout;
    auto* unfold = new QPushButton(QObject::tr("Unfold All"));
    auto* fold = new QPushButton(QObject::tr("Fold All"));
    buttonRow->addWidget(unfold);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(fold);
    buttonRow->addStretch();
    modeLayout->addLayout(buttonRow);

    Panels panels;
    for (int id : groupIds) {
        const EffectPanelRegistry::EffectPanelBuilder build = EffectPanelRegistry::builder(id);
        if (!build)
            continue;
        QWidget* panel = build(channel, registry);
        if (!panel)
            continue;
        modeLayout->addWidget(panel);
        // Only collapsible sections take part in folding.
        if (auto* section = qobject_cast<Spoiler*>(panel))
            panels.emplace_back(section);
    }
    modeLayout->addStretch();
    registry->setPanelLayout(modeLayout);

    QObject::connect(unfold, &QPushButton::clicked, unfold, [panels] { setAllExpanded(panels, true); });
    QObject::connect(fold, &QPushButton::clicked, fold, [panels] { setAllExpanded(panels, false); });
    const bool show = int(groupIds.size()) >= kFoldButtonsFrom;
    unfold->setVisible(show);
    fold->setVisible(show);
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
    if (offset < 0)
        return 0;
    ByteReader r(data);
    if (!r.seek(offset) || !r.skip(4) || !r.has(4))
        return 0;
    const int32_t word = r.i32();
    if (groupId != kCoefficientEqGroup)
        return word;
    // The word read is the number of enabled points; the point count lies in the point
    // block behind their coefficient sections.
    const int64_t enabled = word;
    const int64_t countAt = int64_t(offset) + kEqBlockHeaderBytes + enabled * kCoefficientSectionBytes + 4;
    if (enabled < 0 || countAt + 4 > int64_t(data.size()) || !r.seek(int(countAt)))
        return 0;
    return r.i32();
}
