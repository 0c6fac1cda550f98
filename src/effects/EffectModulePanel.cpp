/*
 * Turns row descriptions into values of a group, and then into widgets bound to those values.
 * createModuleValues makes the group and its values; buildModuleWidgets walks the same rows again
 * and pairs them with the group's values by position, so the values must exist first and the rows
 * must not change order in between. The two steps can run back to back, or the second can be kept
 * as a function and run when the panel is needed. Edits leave through the change handler that is
 * put on the group when it is made.
 */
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

// Common filler of the row makers. It leaves bytes and items at their defaults, 4 bytes and no
// items, so a row of another width has to set bytes afterwards.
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
    // The range 0 to 1 only describes the row: neither creating nor placing a check row reads it.
    return numberRow(EffectRowDef::Check, caption, defaultValue, 0, 1, 1.0, 0, "", EffectRowDef::Plain);
}

EffectRowDef comboRow(const char* caption, int defaultValue, std::vector<std::pair<const char*, int>> items,
                       const char* unit)
{
    // The range stays 0 to 0 because a combo row is bounded by its item codes; the code that
    // creates and places it does not look at minimum or maximum.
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

// Replaces the value's own encoding where the row asks for it. MilliDb needs an IntValue and the
// other two a DoubleValue; on a mismatch the cast gives null and the value keeps the encoding it
// had. With MilliDb, a threshold of -45 is stored as -45000.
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

} // namespace

// Appends the value without installing the row's codec; createModuleValues does that as a separate
// step.
Value* createEffectRowValue(const EffectRowDef& row, ValueRegistry* registry, ValueGroup* group)
{
    // Defaults are held as double for every kind. Integer kinds take the nearest whole number,
    // halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a Double row uses the unrounded
    // default.
    const int def = int(std::lround(row.defaultValue));
    Value* value = nullptr;
    switch (row.kind) {
    case EffectRowDef::Int:
        // The last argument says whether negative numbers occur: a range of -12 to 12 passes true,
        // 0 to 100 passes false.
        value = createRowIntValue(registry, group, row.bytes, def, row.minimum < 0);
        break;
    case EffectRowDef::Check:
        value = createRowIntValue(registry, group, row.bytes, def, false);
        break;
    case EffectRowDef::Combo: {
        std::vector<int> codes;
        for (const auto& item : row.items)
            codes.push_back(item.second);
        // A combo row has no range to tell the sign from, so the item codes decide; codes -1, 0
        // and 1 count as negative.
        value = createRowIntValue(registry, group, row.bytes, def, anyNegative(codes));
        break;
    }
    case EffectRowDef::Double:
        value = createRowDoubleValue(registry, group, row.bytes, row.defaultValue, row.minimum, row.maximum);
        break;
    }
    return value;
}

// The kind of the row decides which value type is expected. A value of another type, or null,
// places nothing.
void placeEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    Value* value, QGridLayout* layout)
{
    // Captions are translated in every case; the two flags cover just the units and the combo
    // texts.
    const QString caption = QObject::tr(row.caption);
    const QString unit = shown(row.unit, unitsTranslated);
    switch (row.kind) {
    case EffectRowDef::Int:
        if (auto* v = dynamic_cast<IntValue*>(value))
            placeIntValueRow(registry, v, int(row.minimum), int(row.maximum), caption, unit, layout);
        return;
    case EffectRowDef::Check:
        if (auto* v = dynamic_cast<IntValue*>(value))
            placeCheckBoxRow(registry, v, caption, layout);
        return;
    case EffectRowDef::Combo:
        if (auto* v = dynamic_cast<IntValue*>(value)) {
            // Both lists are filled in the same pass, so a position in the combo box leads to the
            // code at the same position.
            QStringList texts;
            std::vector<int> codes;
            for (const auto& item : row.items) {
                texts << shown(item.first, itemsTranslated);
                codes.push_back(item.second);
            }
            placeComboBoxRow(registry, v, texts, codes, caption, layout, unit);
        }
        return;
    case EffectRowDef::Double:
        if (auto* v = dynamic_cast<DoubleValue*>(value))
            placeDoubleValueRow(registry, v, row.minimum, row.maximum, row.step, row.decimals, caption, unit, layout);
        return;
    }
}

Value* addEffectRow(const EffectRowDef& row, bool unitsTranslated, bool itemsTranslated, ValueRegistry* registry,
                    ValueGroup* group, QGridLayout* layout)
{
    Value* value = createEffectRowValue(row, registry, group);
    if (value)
        placeEffectRow(row, unitsTranslated, itemsTranslated, registry, value, layout);
    return value;
}

ValueGroup* createModuleValues(const EffectModuleDef& module, ValueRegistry* registry)
{
    ValueGroup* group = createValueGroup(registry, module.groupId);
    if (!group)
        return nullptr;
    // Any channel other than kEqConfig, the default kEffects among them, gets the effect channel's
    // sender.
    group->addChangeHandler(module.channel == DeviceChannel::kEqConfig ? sendEqChannelGroup : sendEffectChannelGroup);
    for (const EffectRowDef& row : module.rows) {
        if (Value* value = createEffectRowValue(row, registry, group))
            installCodec(value, row.codec);
    }
    return group;
}

QWidget* buildModuleWidgets(const EffectModuleDef& module, ValueRegistry* registry, ValueGroup* group, QWidget* parent)
{
    if (!group)
        return nullptr;
    auto* section =
        new Spoiler(shown(module.title, module.titleTranslated), QString::fromUtf8(module.helpDoc), 300, parent);
    auto* layout = new QGridLayout;
    if (module.resetButton)
        addResetGroupButton(module.channel, group, layout);
    // One value per row, in row order (a row whose value could not be made has none).
    const std::vector<Value*> values = group->values();
    // Moves on with each row placed, and the size test ends the pairing when the values run out:
    // three rows over two values place two. Values that a caller appended to the group after the
    // module's own get no row here.
    size_t next = 0;
    for (const EffectRowDef& row : module.rows) {
        if (next < values.size())
            placeEffectRow(row, module.unitsTranslated, module.itemsTranslated, registry, values[next++], layout);
    }
    section->setContentLayout(layout);
    return section;
}

std::function<QWidget*(QWidget* parent)> createModulePanelValues(const EffectModuleDef& module,
                                                                 ValueRegistry* registry, ValueGroup** groupOut)
{
    ValueGroup* group = createModuleValues(module, registry);
    // The null becomes an empty function, which tests false; makePanelNow relies on that.
    if (!group)
        return nullptr;
    if (groupOut)
        *groupOut = group;
    // The description is captured by address, not copied. The registry and the group are raw
    // pointers as well, so they too must still exist when the function runs.
    const EffectModuleDef* def = &module;
    return [def, registry, group](QWidget* parent) { return buildModuleWidgets(*def, registry, group, parent); };
}

QWidget* makePanelNow(const std::function<QWidget*(QWidget* parent)>& make)
{
    // No parent is given, so the caller has to put the widget into one or delete it.
    return make ? make(nullptr) : nullptr;
}

QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry)
{
    return buildModulePanel(module, registry, nullptr);
}

QWidget* buildModulePanel(const EffectModuleDef& module, ValueRegistry* registry, ValueGroup** groupOut)
{
    ValueGroup* group = createModuleValues(module, registry);
    if (!group)
        return nullptr;
    // Written only once the group exists. After a failure the caller's variable keeps its old
    // content, so it should start as null.
    if (groupOut)
        *groupOut = group;
    return buildModuleWidgets(module, registry, group);
}
