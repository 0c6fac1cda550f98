// The effect configuration import into the modes of a channel: byte 0 picks channel
// 5, 6 or 8; the rest is the file. A refused file changes no value; after an accepted
// one, the image the tool writes from the modes loads back to the same values.
#include "FuzzSupport.h"

#include "effects/EffectConfigImage.h"
#include "model/OfflineConfigReader.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"

namespace {

// Two modes of every effect module, built once (building panels is slow); each input
// starts from the same values. Made on the heap and kept to the end: widgets must not
// outlive Qt in static destructors.
struct Fixture
{
    explicit Fixture(int channel)
        : modes{createModeContext(channel, 0, 0, QStringLiteral("a"), fuzzPanelGroupIds()),
                createModeContext(channel, 1, 1, QStringLiteral("b"), fuzzPanelGroupIds())}
        , baseline(FuzzBaseline::of(modes))
    {
    }
    std::vector<std::shared_ptr<ModeContext>> modes;
    FuzzBaseline baseline;
};

Fixture& fixture(int channel)
{
    static Fixture* const f5 = new Fixture(5);
    static Fixture* const f6 = new Fixture(6);
    static Fixture* const f8 = new Fixture(8);
    return channel == 5 ? *f5 : channel == 6 ? *f6 : *f8;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kChannels[] = {5, 6, 8};
    FuzzInput in(data, size);
    const int channel = kChannels[in.byte() % 3];
    const QByteArray file = in.rest();

    Fixture& f = fixture(channel);
    f.baseline.restore();
    const std::vector<std::shared_ptr<ModeContext>>& modes = f.modes;
    const QByteArray before = fuzzImagesOf(modes);
    QString error;
    if (!OfflineConfigReader::apply(modes, channel, file, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(fuzzImagesOf(modes) == before);
        return 0;
    }
    const QByteArray loaded = fuzzImagesOf(modes);
    QByteArray image;
    FUZZ_CHECK(buildEffectConfigImage(channel, EQVer::fromBytes(file, 1), modes, &image, &error));
    FUZZ_CHECK(OfflineConfigReader::apply(modes, channel, image, &error));
    FUZZ_CHECK(fuzzImagesOf(modes) == loaded);
    return 0;
}
