#pragma once

#include "values/ValueRegistry.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One mode of a channel: its identity, the group ids it supports and the registry
// that owns its parameters. Always held by std::shared_ptr.
class ModeContext
{
public:
    ModeContext(int id, int seq, const QString& name, const std::vector<int>& groupIds);
    // The audio-toolkit form: no group ids; the id is not used by these modes (0).
    ModeContext(int seq, const QString& name);
    ModeContext(const ModeContext&) = delete;
    ModeContext& operator=(const ModeContext&) = delete;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int seq() const { return m_seq; }
    void setSeq(int seq) { m_seq = seq; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const std::vector<int>& groupIds() const { return m_groupIds; }
    void setGroupIds(const std::vector<int>& groupIds) { m_groupIds = groupIds; }

    ValueRegistry* registry() { return &m_registry; }
    const ValueRegistry* registry() const { return &m_registry; }

private:
    int m_id = 0;
    int m_seq = 0;
    QString m_name;
    std::vector<int> m_groupIds;
    ValueRegistry m_registry{this};
};

// Builds the groups, values, views and panels of every known group id into a mode's
// registry and sets its panel layout. The effect panels install it at start-up.
using EffectPanelBuilder =
    std::function<void(int channel, ValueRegistry* registry, const std::vector<int>& groupIds)>;
void setEffectPanelBuilder(EffectPanelBuilder builder);
const EffectPanelBuilder& effectPanelBuilder();

// Makes the mode, then runs the installed panel builder on its registry (none
// installed: the mode stays empty).
std::shared_ptr<ModeContext> createModeContext(int channel, int id, int seq, const QString& name,
                                               const std::vector<int>& groupIds);
