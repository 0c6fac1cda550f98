#pragma once

#include <memory>

namespace atk {
class AtkNode;
class AtkNodeContext;
} // namespace atk

namespace atkui {

// How the factory asks for a kind's segment count (kinds that store one).
struct SegmentCountRule
{
    int defaultCount = 0;
    int min = 0;
    int max = 0;
    bool offerHighLowPass = false;
};

// Makes the node of an item kind in graph, with the kind's constructor arguments.
using MakeAtkNode = std::shared_ptr<atk::AtkNode> (*)(atk::AtkNodeContext& graph, int segmentCount,
                                                      bool highLowPass);

// The node half of one item kind; the drawing half is AtkItemKindSpec.
struct AtkNodeFactoryRow
{
    int kind = 0;
    const char* nodeClass = "";
    const SegmentCountRule* segments = nullptr; // null: the kind stores no segment count
    MakeAtkNode make = nullptr;
};

// The row of kind 1..58; null for any other number.
const AtkNodeFactoryRow* nodeFactoryRow(int kind);

} // namespace atkui
