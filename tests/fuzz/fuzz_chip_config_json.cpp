// The chip-configuration "data" object as a channel's model. A refused object leaves
// the channel without modes and says why; an accepted one gives a model within what
// the device holds, and exporting it and reading the export gives the same object.
#include "FuzzSupport.h"

#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/GlobalModel.h"
#include "model/NullCommandSink.h"
#include "platform/ScriptedPrompt.h"
#include "values/ModeContext.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kDeviceModes = 255;
    constexpr size_t kDeviceGroupsPerMode = 255;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!doc.isObject())
        return 0;

    ScriptedPrompt prompt;
    GlobalModel model(std::make_unique<NullCommandSink>());
    const FuzzPanelSweep sweep([&model] { return model.modes(6); });
    QString error;
    if (!model.parseChipConfig(6, doc.object(), &error, true)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(model.modes(6).empty());
        return 0;
    }
    FUZZ_CHECK(model.modes(6).size() <= kDeviceModes);
    for (const auto& mode : model.modes(6))
        FUZZ_CHECK(mode->groupIds().size() <= kDeviceGroupsPerMode);
    const QJsonObject exported = model.buildOfflineUiSettings(6);
    GlobalModel reread(std::make_unique<NullCommandSink>());
    const FuzzPanelSweep rereadSweep([&reread] { return reread.modes(6); });
    FUZZ_CHECK(reread.parseChipConfig(6, exported, &error, true));
    FUZZ_CHECK(reread.buildOfflineUiSettings(6) == exported);
    return 0;
}
