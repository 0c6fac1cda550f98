#pragma once

#include "model/GroupConstraint.h"

#include <functional>
#include <memory>
#include <vector>

class ModeContext;

// Applies a channel's group constraints to its freshly built modes (type-1 links
// between the values of two groups). The effect panels install the linker at
// start-up; without one, building a model links nothing.
using GroupValueLinker = std::function<void(const std::vector<GroupConstraint>& constraints,
                                            const std::vector<std::shared_ptr<ModeContext>>& modes)>;
void setGroupValueLinker(GroupValueLinker linker);
void linkChannelGroupValues(const std::vector<GroupConstraint>& constraints,
                            const std::vector<std::shared_ptr<ModeContext>>& modes);
