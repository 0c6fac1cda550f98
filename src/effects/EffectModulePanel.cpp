#include "effects/EffectModulePanel.h"

#include "comm/DeviceChannels.h"
#include "effects/EffectModuleDef.h"
#include "effects/EffectRows.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/NoiseCodecs.h"
#include "values/ValueGroup.h"
#include "widgets/Spoiler.h"

#include <QGridLayout>
#include <QObject>

#include <cmath>

namespace {

EffectRowDef numberRow(EffectRowDef::Kind kind, const char* caption, double defaultValue, double minimum,
                        double maximum, double step, int decimals, const char* unit, EffectRowDef::Codec codec)
{
    EffectRowDef row;
    row.kind = kind;
    row.caption = caption;
    row.defaultValue = defaultValue;
    row.minimum = minimum;
    row.maximum = maximum;
    row.step = step;
    row.decimals = decimals;
    row.unit = unit;
    row.codec = codec;
    return row;
}

} // namespace

EffectRowDef intRow(const char* caption, int defaultValue, int minimum, int maximum, const char* unit,
                     EffectRowDef::Codec codec)
{
    return numberRow(EffectRowDef::Int, caption, defaultValue, minimum, maximum, 1.0, 0, unit, codec);
}

EffectRowDef checkRow(const char* caption, int defaultValue)
{
    return numberRow(EffectRowDef::Check, caption, defaultValue, 0, 1, 1.0, 0, "", EffectRowDef::Plain);
}

EffectRowDef comboRow(const char* caption, int defaultValue, std::vector<std::pair<const char*, int>> items,
                       const char* unit)
{
    EffectRowDef row = numberRow(EffectRowDef::Combo, caption, defaultValue, 0, 0, 1.0, 0, unit,
                                  EffectRowDef::Plain);
    row.items = std::move(items);
    return row;
}

EffectRowDef doubleRow(const char* caption, double defaultValue, double minimum, double maximum, double step,
                        int decimals, const char* unit, EffectRowDef::Codec codec)
{
    return numberRow(EffectRowDef::Double, caption, defaultValue, minimum, maximum, step, decimals, unit, codec);
}

namespace {

QString shown(const char* text, bool translated)
{
    return translated ? QObject::tr(text) : QString::fromUtf8(text);
}

void installCodec(Value* value, EffectRowDef::Codec codec)
{
    switch (codec) {
    case EffectRowDef::Plain:
        return;
    case EffectRowDef::MilliDb:
        if (auto* v = dynamic_cast<IntValue*>(value))
            v->setCodec(noiseThresholdToMdb, noiseThresholdFromMdb);
        return;
    case EffectRowDef::Q30Round:
        if (auto* v = dynamic_cast<DoubleValue*>(value))
            v->setCodec(noiseGainToQ30, noiseGainFromQ30);
        return;
    case EffectRowDef::MilliDbRound:
        if (auto* v = dynamic_cast<DoubleValue*>(value))
            v->setCodec(noiseGateThresholdToMdb, noiseGateThresholdFromMdb);
        return;
    }
}

Value* addRow(const EffectModuleDef& module, const EffectRowDef& row, ValueRegistry* registry,
              ValueGroup* group, QGridLayout* layout)
{
    return addEffectRow(row, module.unitsTranslated, module.itemsTranslated, registry, group, layout);
}

} // namespace

Value* addEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    ValueGroup* group, QGridLayout* layout)
{
    const QString caption = QObject::tr(row.caption);
    const QString unit = shown(row.unit, unitsTranslated);
    const int def = int(std::lround(row.defaultValue));
    switch (row.kind) {
    case EffectRowDef::Int:
        return addIntValueRow(registry, group, row.bytes, def, int(row.minimum), int(row.maximum), caption, unit,
                              layout);
    case EffectRowDef::Check:
        return addCheckBoxRow(registry, group, row.bytes, def, caption, layout);
    case EffectRowDef::Combo: {
        QStringList texts;
        std::vector<int> codes;
        for (const auto& item : row.items) {
            texts << shown(item.first, itemsTranslated);
            codes.push_back(item.second);
        }
        return addComboBoxRow(registry, group, row.bytes, def, texts, codes, caption, layout, unit);
    }
    case EffectRowDef::Double:
        return addDoubleValueRow(registry, group, row.bytes, row.defaultValue, row.minimum, row.maximum, row.step,
                                 row.decimals, caption, unit, layout);
    }
    return nullptr;
}

QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry)
{
    return buildModulePanel(module, registry, nullptr);
}

QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry, ValueGroup** groupOut)
{
    ValueGroup* group = createValueGroup(registry, module.groupId);
    if (!group)
        return nullptr;
    group->addChangeHandler(module.channel == DeviceChannel::kEqConfig ? sendEqChannelGroup : sendEffectChannelGroup);
    auto* section = new Spoiler(shown(module.title, module.titleTranslated), QString::fromUtf8(module.helpDoc), 300);
    auto* layout = new QGridLayout;
    if (module.resetButton)
        addResetGroupButton(module.channel, group, layout);
    for (const EffectRowDef& row : module.rows) {
        if (Value* value = addRow(module, row, registry, group, layout))
            installCodec(value, row.codec);
    }
    section->setContentLayout(layout);
    if (groupOut)
        *groupOut = group;
    return section;
}
