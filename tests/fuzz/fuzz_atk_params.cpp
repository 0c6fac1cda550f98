// The parameter sets of every node kind the audio-toolkit factory makes: byte 0 picks
// the kind, byte 1 the segment count of the kinds that store one, bit 7 of byte 2 the
// extra data instead of the image; the rest is the image. A refused image changes
// neither the group's image nor its extra data; an accepted one, written back, reads
// back the same.
#include "FuzzGraphTab.h"

#include "atkui/AtkNodeFactory.h"
#include "platform/ScriptedPrompt.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <map>
#include <utility>

namespace {

struct Node
{
    ValueGroup* group = nullptr;
    QByteArray image;
    QByteArray extra;
};

// One tab holding a node of each (kind, count) met so far: making a node is slow.
struct Fixture
{
    FuzzGraphTab tab;
    std::map<std::pair<int, int>, Node> nodes;

    const Node* node(int kind, int count)
    {
        const auto key = std::make_pair(kind, count);
        const auto it = nodes.find(key);
        if (it != nodes.end())
            return &it->second;
        const unsigned char stored = (unsigned char)count;
        // The node's parameter set is the group it adds to the mode's registry.
        const auto& groups = tab.mode->registry()->groups();
        const size_t had = groups.size();
        AtkNodeItem* item = tab.context->createNodeItem(kind, count >= 0 ? 1 : 0, &stored, nullptr);
        Node n;
        if (item) {
            tab.context->scene()->addItem(item);
            if (groups.size() > had)
                n.group = groups[had].get();
        }
        if (n.group) {
            n.image = n.group->toBytes();
            n.extra = n.group->hasExtraCodec() ? n.group->toExtraBytes() : QByteArray();
        }
        return &(nodes[key] = n);
    }
};

QByteArray stateOf(const Node& n)
{
    return n.group->toBytes() + '|' + (n.group->hasExtraCodec() ? n.group->toExtraBytes() : QByteArray());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzController();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int kind = 1 + in.byte() % 58;
    const int countByte = in.byte();
    const bool extra = in.byte() & 0x80;
    const QByteArray image = in.rest();

    const atkui::AtkNodeFactoryRow* row = atkui::nodeFactoryRow(kind);
    FUZZ_CHECK(row);
    int count = -1;
    if (row->segments)
        count = row->segments->min + countByte % (row->segments->max - row->segments->min + 1);

    ScriptedPrompt prompt;
    static Fixture* const f = new Fixture;
    const Node* n = f->node(kind, count);
    if (!n->group)
        return 0; // a kind without parameters
    // Back to the values the node was made with.
    FUZZ_CHECK(n->group->fromBytes(n->image));
    if (n->group->hasExtraCodec())
        FUZZ_CHECK(n->group->fromExtraBytes(n->extra));
    if (extra && !n->group->hasExtraCodec())
        return 0;

    fuzzCheckGroupImage(n->group, extra, image, [n] { return stateOf(*n); });
    return 0;
}
