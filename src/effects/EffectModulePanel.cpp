#include "effects/EffectModulePanel.h"

#include "app/Spoiler.h"
#include "effects/EffectModuleSpec.h"
#include "effects/EffectRows.h"
#include "effects/NoiseCodecs.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"

#include <QGridLayout>
#include <QObject>

#include <cmath>

namespace {

EffectRowSpec numberRow(EffectRowSpec::Kind kind, const char* caption, double defaultValue, double minimum,
                        double maximum, double step, int decimals, const char* unit, EffectRowSpec::Codec codec)
{
    EffectRowSpec row;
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

EffectRowSpec intRow(const char* caption, int defaultValue, int minimum, int maximum, const char* unit,
                     EffectRowSpec::Codec codec)
{
    return numberRow(EffectRowSpec::Int, caption, defaultValue, minimum, maximum, 1.0, 0, unit, codec);
}

EffectRowSpec checkRow(const char* caption, int defaultValue)
{
    return numberRow(EffectRowSpec::Check, caption, defaultValue, 0, 1, 1.0, 0, "", EffectRowSpec::Plain);
}

EffectRowSpec comboRow(const char* caption, int defaultValue, std::vector<std::pair<const char*, int>> items,
                       const char* unit)
{
    EffectRowSpec row = numberRow(EffectRowSpec::Combo, caption, defaultValue, 0, 0, 1.0, 0, unit,
                                  EffectRowSpec::Plain);
    row.items = std::move(items);
    return row;
}

EffectRowSpec doubleRow(const char* caption, double defaultValue, double minimum, double maximum, double step,
                        int decimals, const char* unit, EffectRowSpec::Codec codec)
{
    return numberRow(EffectRowSpec::Double, caption, defaultValue, minimum, maximum, step, decimals, unit, codec);
}

namespace {

QString shown(const char* text, bool translated)
{
    return translated ? QObject::tr(text) : QString::fromUtf8(text);
}

void installCodec(Value* value, EffectRowSpec::Codec codec)
{
    switch (codec) {
    case EffectRowSpec::Plain:
        return;
    case EffectRowSpec::MilliDb:
        if (auto* v = dynamic_cast<IntValue*>(value))
            v->setCodec(noiseThresholdToMdb, noiseThresholdFromMdb);
        return;
    case EffectRowSpec::Q30Round:
        if (auto* v = dynamic_cast<DoubleValue*>(value))
            v->setCodec(noiseGainToQ30, noiseGainFromQ30);
        return;
    }
}

Value* addRow(const EffectModuleSpec& module, const EffectRowSpec& row, ValueRegistry* registry,
              ValueGroup* group, QGridLayout* layout)
{
    const QString caption = QObject::tr(row.caption);
    const QString unit = shown(row.unit, module.unitsTranslated);
    const int def = int(std::lround(row.defaultValue));
    switch (row.kind) {
    case EffectRowSpec::Int:
        return addIntValueRow(registry, group, row.bytes, def, int(row.minimum), int(row.maximum), caption, unit,
                              layout);
    case EffectRowSpec::Check:
        return addCheckBoxRow(registry, group, row.bytes, def, caption, layout);
    case EffectRowSpec::Combo: {
        QStringList texts;
        std::vector<int> codes;
        for (const auto& item : row.items) {
            texts << shown(item.first, module.itemsTranslated);
            codes.push_back(item.second);
        }
        return addComboBoxRow(registry, group, row.bytes, def, texts, codes, caption, layout, unit);
    }
    case EffectRowSpec::Double:
        return addDoubleValueRow(registry, group, row.bytes, row.defaultValue, row.minimum, row.maximum, row.step,
                                 row.decimals, caption, unit, layout);
    }
    return nullptr;
}

} // namespace

QWidget* buildModulePanel(const EffectModuleSpec& spec, ValueRegistry* registry)
{
    return buildModulePanel(spec, registry, nullptr);
}

QWidget* buildModulePanel(const EffectModuleSpec& spec, ValueRegistry* registry, ValueGroup** groupOut)
{
    ValueGroup* group = createValueGroup(registry, spec.groupId);
    if (!group)
        return nullptr;
    group->addChangeHandler(spec.channel == 5 ? sendEqChannelGroup : sendEffectChannelGroup);
    auto* section = new Spoiler(shown(spec.title, spec.titleTranslated), QString::fromUtf8(spec.helpDoc), 300);
    auto* layout = new QGridLayout;
    if (spec.resetButton)
        addResetGroupButton(spec.channel, group, layout);
    for (const EffectRowSpec& row : spec.rows) {
        if (Value* value = addRow(spec, row, registry, group, layout))
            installCodec(value, row.codec);
    }
    section->setContentLayout(layout);
    if (groupOut)
        *groupOut = group;
    return section;
}
