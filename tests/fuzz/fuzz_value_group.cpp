// Value-group images of every effect module: byte 0 picks the group, bit 7 of byte 1
// the extra data instead of the image; the rest is the image. A refused image
// changes no group; an accepted one, written back, reads back the same.
#include "FuzzSupport.h"

#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int pick = in.byte();
    const bool extra = in.byte() & 0x80;
    const QByteArray image = in.rest();

    static FuzzModes* const f =
        new FuzzModes({createModeContext(6, 0, 1, QStringLiteral("m"), fuzzPanelGroupIds())});
    f->baseline.restore();
    const std::vector<std::shared_ptr<ModeContext>>& modes = f->modes;
    const auto& groups = modes.front()->registry()->groups();
    if (groups.empty())
        return 0;
    ValueGroup* group = groups[size_t(pick) % groups.size()].get();
    if (extra && !group->hasExtraCodec())
        return 0;
    fuzzCheckGroupImage(group, extra, image, [&modes] { return fuzzImagesOf(modes); });
    return 0;
}
