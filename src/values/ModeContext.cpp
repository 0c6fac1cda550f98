/*
 * Creates modes and lets one process-wide builder fill their registries. The builder must be
 * installed before createModeContext() runs, as modes made earlier are not filled afterwards.
 */
#include "values/ModeContext.h"

namespace {

EffectPanelBuilder& builderSlot()
{
    // A local static is constructed on first use, so callers do not depend on initialisation order
    // across source files.
    static EffectPanelBuilder builder;
    return builder;
}

} // namespace

ModeContext::ModeContext(int id, int seq, const QString& name, const std::vector<int>& groupIds)
    : m_id(id), m_seq(seq), m_name(name), m_groupIds(groupIds)
{
}

ModeContext::ModeContext(int seq, const QString& name) : m_seq(seq), m_name(name) {}

void setEffectPanelBuilder(EffectPanelBuilder builder)
{
    builderSlot() = std::move(builder);
}

const EffectPanelBuilder& effectPanelBuilder()
{
    return builderSlot();
}

std::shared_ptr<ModeContext> createModeContext(int channel, int id, int seq, const QString& name,
                                               const std::vector<int>& groupIds)
{
    auto mode = std::make_shared<ModeContext>(id, seq, name, groupIds);
    if (const EffectPanelBuilder& build = builderSlot())
        build(channel, mode->registry(), groupIds);
    return mode;
}
