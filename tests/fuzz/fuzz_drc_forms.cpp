// The DRC forms of the EQ-configuration channel (groups 0x2101..0x2104) with the
// controller's constraints present: mode 2 has one WDRC channel, mode 3 two, mode 4
// none, so the channel form's WDRC blocks and its two-point extra data are reached as
// well as the full forms' curve blocks. Byte 0 picks mode and group, bit 7 of byte 1
// the extra data (bit 6: behind an image of the group's size); the rest is the image. A refused image changes no group; an accepted
// one, written back, reads back the same.
#include "FuzzSupport.h"

#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/ByteWriter.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

namespace {

const std::vector<int> kGroups{0x2101, 0x2102, 0x2103, 0x2104};

QByteArray constraints()
{
    QByteArray file;
    ByteWriter w(&file);
    for (int type : {2, 3}) {
        w.u16(uint16_t(type));
        w.u16(uint16_t(kGroups.size()));
        for (int g : kGroups) {
            w.u16(uint16_t(type)); // mode 2 for type 2, mode 3 for type 3
            w.u16(uint16_t(g));
        }
    }
    return file;
}

std::vector<std::shared_ptr<ModeContext>> makeModes()
{
    FUZZ_CHECK(fuzzController()->parseConstraintsFile(DeviceChannel::kEqConfig, constraints()));
    std::vector<std::shared_ptr<ModeContext>> modes;
    for (int id : {2, 3, 4})
        modes.push_back(createModeContext(DeviceChannel::kEqConfig, id, id, QStringLiteral("m"), kGroups));
    return modes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int pick = in.byte();
    const uint8_t control = in.byte();
    const bool extra = control & 0x80;

    static FuzzModes* const f = new FuzzModes(makeModes());
    f->baseline.restore();
    const auto& mode = f->modes[size_t(pick / 4) % f->modes.size()];
    ValueGroup* group = mode->registry()->findGroup(kGroups[size_t(pick % 4)]);
    FUZZ_CHECK(group);
    // Bit 6 with the extra data: an image of the group's size goes first, so that the
    // extra data meets the type it belongs to (a WDRC form reads its two-point records).
    if (extra && (control & 0x40)) {
        const QByteArray first = in.take(size_t(group->toBytes().size()));
        const QByteArray before = fuzzImagesOf(f->modes);
        if (!group->fromBytes(first)) {
            FUZZ_CHECK(fuzzImagesOf(f->modes) == before);
            return 0;
        }
    }
    const QByteArray image = in.rest();
    if (extra && !group->hasExtraCodec())
        return 0;
    fuzzCheckGroupImage(group, extra, image, [] { return fuzzImagesOf(f->modes); });
    return 0;
}
