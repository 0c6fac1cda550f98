/*
 * Describes the fixed audio-effect modules as rows of data and turns a row set into values or a
 * finished panel. The table is built once, on first use, and looked up by group id; both the
 * deferred path, createFixedModuleValues, and the immediate one behind the build...Panel functions
 * start from that lookup. A module is added or changed in the table, while the shared panel code
 * does the rest.
 */
#include "effects/FixedEffectModules.h"

#include "comm/DeviceChannels.h"
#include "effects/EffectModulePanel.h"
#include "effects/EffectModuleDef.h"

#include <QtGlobal>

namespace {

// Marks a text for the translation tools and leaves it a plain literal, so the static table does
// not depend on the language in use when it is built. The macro is undefined again after the
// table.
#define TR(text) QT_TRANSLATE_NOOP("QObject", text)

// The high and low shelves share one layout with two parameter sets.
std::vector<EffectRowDef> shelfRows(int cutoff, int cutoffMax, int highest, int lowest)
{
    // Gains are in mdB, so the limits mean -12 to 12 dB. The highest gain comes before the lowest
    // in the arguments too: 0 and -12000 start a shelf at 0 dB and -12 dB.
    return {
        intRow(TR("cutoff frequency"), cutoff, 0, cutoffMax, "Hz"),
        intRow(TR("highest gain"), highest, -12000, 12000, "mdB"),
        intRow(TR("lowest gain"), lowest, -12000, 12000, "mdB"),
    };
}

// Sets what the modules here have in common, the effects channel and the reset button, so that an
// entry in the table gives only id, title and rows.
EffectModuleDef fixedModule(int groupId, const char* title, std::vector<EffectRowDef> rows)
{
    EffectModuleDef module;
    module.groupId = groupId;
    module.title = title;
    module.channel = DeviceChannel::kEffects;
    module.resetButton = true;
    module.rows = std::move(rows);
    return module;
}

std::vector<EffectModuleDef> makeTable()
{
    // An integer row reads default, minimum, maximum and unit: "wet" starts at 80 within 0 to 300
    // %. The ids jump from 0x1008 to 0x100B; 0x1009, though on the same channel, belongs to the EQ
    // table.
    return {
        fixedModule(0x1001, TR("Reverberation"),
               {
                   intRow(TR("dry"), 100, 0, 200, "%"),
                   intRow(TR("wet"), 80, 0, 300, "%"),
                   intRow(TR("delay"), 70, 0, 100, "ms"),
                   intRow(TR("rot60"), 2000, 100, 15000, "ms"),
                   intRow(TR("Erwet"), 60, 5, 250, "%"),
                   intRow(TR("Erfactor"), 180, 50, 250, "%"),
                   intRow(TR("Ewidth"), 100, -100, 100, "%"),
                   intRow(TR("Ertolate"), 100, 0, 100, "%"),
                   intRow(TR("predelay"), 0, 0, 20, "ms"),
                   intRow(TR("width"), 100, 0, 100, "%"),
                   intRow(TR("diffusion"), 70, 0, 100, "%"),
                   intRow(TR("dampinglpf"), 15000, 0, 18000),
                   intRow(TR("basslpf"), 500, 0, 1100),
                   intRow(TR("bassB"), 10, 0, 80, "%"),
                   intRow(TR("inputlpf"), 18000, 0, 18000),
                   intRow(TR("outputlpf"), 18000, 0, 18000),
               }),
        fixedModule(0x1002, TR("Tone Settings"), {intRow(TR("pitchshift"), 100, 40, 230, "%")}),
        fixedModule(0x1003, TR("Tone & Voice Settings"),
               {
                   comboRow(TR("effect_v"), 0,
                            {{TR("Tone"), 0}, {TR("Voice 0"), 1}, {TR("Voice 1"), 2}, {TR("Voice 2"), 3},
                             {TR("Machine"), 4}}),
                   intRow(TR("pitch"), 100, 40, 230, "%"),
                   intRow(TR("formant"), 100, 40, 230, "%"),
               }),
        fixedModule(0x1004, TR("Echo"),
               {
                   intRow(TR("delay"), 43, 0, 300, "ms"),
                   intRow(TR("decay"), 44, 0, 70, "%"),
                   checkRow(TR("direct sound"), 1),
                   checkRow(TR("fit"), 1),
               }),
        fixedModule(0x1005, TR("Noise"),
               {
                   intRow(TR("attack time"), 15, 1, 1500, "ms"),
                   intRow(TR("release time"), 46, 1, 300, "ms"),
                   intRow(TR("threshold"), -92, -92, 0, "db", EffectRowDef::MilliDb),
                   doubleRow(TR("gain"), 1.0, 0.0, 1.0, 0.01, 2, "", EffectRowDef::Q30Round),
               }),
        fixedModule(0x1006, TR("High"), shelfRows(1800, 22000, 0, -12000)),
        fixedModule(0x1007, TR("Low"), shelfRows(600, 10000, 0, -12000)),
        fixedModule(0x1008, TR("MC Filter"),
               {
                   intRow(TR("center frequency"), 800, 0, 20000, "Hz"),
                   intRow(TR("bandwith"), 4000, 10, 20000),
                   intRow(TR("occupy"), 100, 0, 100, "%"),
               }),
        fixedModule(0x100B, TR("Gain"), {intRow(TR("mic gain"), 0, 0, 14)}),
    };
}

#undef TR

// Makes values and section in one go; an id that is not in the table gives null instead of a
// widget.
QWidget* build(int groupId, ValueRegistry* registry)
{
    const EffectModuleDef* module = fixedEffectModule(groupId);
    return module ? buildModulePanel(*module, registry) : nullptr;
}

} // namespace

// The unnamed channel argument has no effect, since the row carries its own. For an unknown id the
// returned function is empty, and calling an empty std::function throws, so check it first.
std::function<QWidget*(QWidget* parent)> createFixedModuleValues(int groupId, int, ValueRegistry* registry)
{
    const EffectModuleDef* module = fixedEffectModule(groupId);
    return module ? createModulePanelValues(*module, registry) : nullptr;
}

const std::vector<EffectModuleDef>& fixedEffectModules()
{
    // A function-local static is initialised once, on the first call, and as a const vector it
    // never reallocates. Pointers into it therefore stay valid until the program's statics are
    // destroyed.
    static const std::vector<EffectModuleDef> table = makeTable();
    return table;
}

// Returns the address of the table's own entry, not a copy, so the caller must not delete it.
const EffectModuleDef* fixedEffectModule(int groupId)
{
    for (const EffectModuleDef& module : fixedEffectModules()) {
        if (module.groupId == groupId)
            return &module;
    }
    return nullptr;
}

// The channel argument is not used: these modules live on kEffects.
QWidget* buildReverberationPanel(int, ValueRegistry* registry) { return build(0x1001, registry); }
// The id in each of these builders must match an entry of the table, otherwise the panel is null.
QWidget* buildToneSettingsPanel(int, ValueRegistry* registry) { return build(0x1002, registry); }
QWidget* buildToneVoicePanel(int, ValueRegistry* registry) { return build(0x1003, registry); }
QWidget* buildEchoPanel(int, ValueRegistry* registry) { return build(0x1004, registry); }
QWidget* buildNoisePanel(int, ValueRegistry* registry) { return build(0x1005, registry); }
QWidget* buildHighPanel(int, ValueRegistry* registry) { return build(0x1006, registry); }
QWidget* buildLowPanel(int, ValueRegistry* registry) { return build(0x1007, registry); }
QWidget* buildMcFilterPanel(int, ValueRegistry* registry) { return build(0x1008, registry); }
QWidget* buildMicGainPanel(int, ValueRegistry* registry) { return build(0x100B, registry); }
