// The offline model from a firmware configuration file: byte 0 picks channel 5, 6 or
// 8; the rest is the file. A refused file leaves the channel without a model and says
// why; an accepted one gives a model within what the device holds, which the
// chip-configuration reader takes back as it is exported.
#include "FuzzSupport.h"

#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/GlobalModel.h"
#include "model/NullCommandSink.h"
#include "platform/ScriptedPrompt.h"
#include "values/ModeContext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kChannels[] = {5, 6, 8};
    constexpr size_t kDeviceModes = 255;
    constexpr size_t kDeviceGroupsPerMode = 255;
    FuzzInput in(data, size);
    const int channel = kChannels[in.byte() % 3];
    const QByteArray file = in.rest();

    ScriptedPrompt prompt;
    GlobalModel model(std::make_unique<NullCommandSink>());
    const FuzzPanelSweep sweep([&model, channel] { return model.modes(channel); });
    QString error;
    if (!model.loadOfflineConfig(channel, file, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(model.modes(channel).empty());
        return 0;
    }
    FUZZ_CHECK(model.modes(channel).size() <= kDeviceModes);
    for (const auto& mode : model.modes(channel))
        FUZZ_CHECK(mode->groupIds().size() <= kDeviceGroupsPerMode);
    ChipConfig config;
    FUZZ_CHECK(ChipConfigJson::parse(model.buildOfflineUiSettings(channel), &config, &error));
    return 0;
}
