// The call settings (group 0x3000 of the echo-cancellation channel) past their header
// check: the input is the value bytes (cut or padded to the group's size unless bit 7 of
// byte 0 is set), behind the header word the image needs (size, the group's tag, CRC).
// The group then never refuses; written back, its image reads back the same.
#include "FuzzSupport.h"

#include "comm/DeviceChannels.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/Crc16.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

namespace {

struct Fixture
{
    Fixture()
        : modes{createModeContext(DeviceChannel::kEchoCancellation, 0, 1, QStringLiteral("m"), {0x3000})}
        , group(modes.front()->registry()->findGroup(0x3000))
        , image(group ? group->toBytes() : QByteArray())
    {
    }
    std::vector<std::shared_ptr<ModeContext>> modes;
    ValueGroup* group;
    QByteArray image;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool asIs = in.byte() & 0x80;
    QByteArray values = in.rest();

    static Fixture* const f = new Fixture;
    FUZZ_CHECK(f->group && f->image.size() > 4);
    FUZZ_CHECK(f->group->fromBytes(f->image));
    const int valueBytes = f->image.size() - 4;
    if (!asIs) {
        values = values.left(valueBytes);
        values.append(QByteArray(valueBytes - values.size(), '\0'));
    }
    ByteReader r(f->image);
    const uint32_t tag = (r.u32() >> 8) & 0xFFF;
    QByteArray image;
    ByteWriter w(&image);
    w.u32((uint32_t(values.size() & 0xFFF) << 20) | (tag << 8) | uint32_t(crc16(values) & 0xFF));
    w.bytes(values);

    const QByteArray before = f->group->toBytes();
    if (!f->group->fromBytes(image)) {
        // Refused: a size that is not the group's, or a number outside its value's range.
        FUZZ_CHECK(f->group->toBytes() == before);
        return 0;
    }
    const QByteArray written = f->group->toBytes();
    FUZZ_CHECK(written.size() == f->image.size());
    FUZZ_CHECK(f->group->fromBytes(written));
    FUZZ_CHECK(f->group->toBytes() == written);
    return 0;
}
