// The offline UI-settings file: its "data" object is checked by the chip-configuration
// reader, and only what that accepts reaches the segment editor. What the editor
// writes back is accepted again.
#include "FuzzSupport.h"

#include "app/ModifyOfflineSettingDialog.h"
#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    const QJsonValue dataValue = doc.object().value(QLatin1String("data"));
    if (!dataValue.isObject())
        return 0;
    const QJsonObject settings = dataValue.toObject();
    ChipConfig config;
    QString error;
    if (!ChipConfigJson::parse(settings, &config, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    ModifyOfflineSettingDialog dialog;
    dialog.setChipConfig(settings);
    dialog.buildBoxes();
    dialog.accept();
    FUZZ_CHECK(ChipConfigJson::parse(dialog.chipConfig(), &config, &error));
    return 0;
}
