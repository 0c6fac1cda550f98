/*
 * Keeps one process-wide linker function and passes a channel's constraints and modes to it; until
 * one is set, the call does nothing.
 */
#include "model/GroupValueLinker.h"

namespace {

GroupValueLinker& installedLinker()
{
    static GroupValueLinker linker;
    return linker;
}

} // namespace

void setGroupValueLinker(GroupValueLinker linker)
{
    installedLinker() = std::move(linker);
}

void linkChannelGroupValues(const std::vector<GroupConstraint>& constraints,
                            const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    if (installedLinker())
        installedLinker()(constraints, modes);
}
