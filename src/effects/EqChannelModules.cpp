/*
 * Defines the modules of the EQ configuration channel, group ids 0x2201 to 0x2207, and creates
 * their values and panels. Six of them are entries of one table that createModulePanelValues turns
 * into values and a panel maker; the voice changer is built by hand around its own codec.
 * createEqChannelModuleValues picks the path by id, and the build functions call it and make the
 * panel at once. Two modules bring their own byte layout: the frequency shift packs two choices
 * into a flag word, and the voice changer adds the tab shown.
 */
#include "effects/EqChannelModules.h"

#include "comm/DeviceChannels.h"
#include "effects/EffectModuleDef.h"
#include "effects/EffectModulePanel.h"
#include "effects/EffectRows.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/CheckBoxValueView.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"
#include "values/ValueViewFactory.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QByteArray>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

// Only marks the literal for translation in the QObject context; the text itself stays as written
// until it is looked up for display.
#define TR(text) QT_TRANSLATE_NOOP("QObject", text)

// Four bytes of bypass, two of ratio, two of scale and four of flags.
constexpr int kFrequencyShiftBytes = 12;
// Bypass and tab take 8 bytes and ten configurations of three four-byte numbers take 120. A change
// of kVoiceConfigurations has to change this number too.
constexpr int kVoiceChangerBytes = 128;
constexpr int kVoiceConfigurations = 10;
constexpr int kDacGainMaximum = 15;
constexpr int kZq32nDacGainMaximum = 3;

using EffectPanelMaker = std::function<QWidget*(QWidget* parent)>;

// Fills in what the table's modules share: the EQ configuration channel and no reset button.
EffectModuleDef eqModule(int groupId, const char* title, const char* helpDoc, std::vector<EffectRowDef> rows,
                         bool unitsTranslated = true)
{
    EffectModuleDef module;
    module.groupId = groupId;
    module.title = title;
    module.helpDoc = helpDoc;
    module.channel = DeviceChannel::kEqConfig;
    module.resetButton = false;
    module.unitsTranslated = unitsTranslated;
    module.rows = std::move(rows);
    return module;
}

// Positions matter here. The lines after the list adjust entries 1 and 4 by index,
// createGainValues changes row 2 of the gain module, and the frequency shift codec finds its
// values by row order. Moving an entry or a row means adjusting those indexes.
std::vector<EffectModuleDef> makeTable()
{
    std::vector<EffectModuleDef> table = {
        eqModule(0x2201, TR("VirtualBass"), "VirtualBass.pdf",
                 {
                     checkRow(TR("bypass"), 0),
                     intRow(TR("ratio"), 56, 0, 100),
                     checkRow(TR("boost"), 1),
                     intRow(TR("cutoff frequency"), 100, 30, 300),
                 },
                 false),
        eqModule(0x2202, "Gain", "",
                 {
                     comboRow(TR("MIC Gain Boost"), 1, {{"0 dB", 0}, {"6 dB", 1}}),
                     intRow(TR("MIC Gain"), 1, 0, 19),
                     intRow(TR("DAC Gain"), 1, 0, kDacGainMaximum),
                 },
                 false),
        eqModule(0x2203, TR("VirtualBass"), "VirtualBass.pdf",
                 {
                     doubleRow(TR("prev gain"), 0.0, -90.3, 90.3, 0.1, 1, "dB"),
                     intRow(TR("ratio"), 10, 0, 100, "%"),
                     checkRow(TR("boost"), 1),
                     intRow(TR("cutoff frequency"), 100, 30, 300, "Hz"),
                 },
                 false),
        eqModule(0x2204, TR("NoiseGate"), "Noisegate.pdf",
                 {
                     checkRow(TR("bypass"), 0),
                     intRow(TR("attackTime"), 300, 1, 1500, TR("ms")),
                     intRow(TR("releaseTime"), 5, 1, 1500, TR("ms")),
                     doubleRow(TR("threshold "), -90.3, -90.3, 0.0, 0.1, 1, TR("dB"), EffectRowDef::MilliDbRound),
                     doubleRow(TR("gain "), 0.0, 0.0, 1.0, 0.1, 1, "", EffectRowDef::Q30Round),
                 }),
        eqModule(0x2205, TR("FrequencyShift"), "FrequencyShift.pdf",
                 {
                     checkRow(TR("bypass"), 0),
                     intRow(TR("pitch shift ratio"), -50, -200, 200),
                     intRow(TR("frequency shift scale"), 4, -10, 10, TR("Hz")),
                     checkRow(TR("use pitch shift"), 0),
                     checkRow(TR("use frequency shift"), 1),
                 }),
        eqModule(0x2206, TR("HowlingSuppress"), "HowlingSuppress.pdf",
                 {
                     checkRow(TR("bypass"), 0),
                     doubleRow(TR("notch_Q"), 2.0, 0.3, 12.0, 0.1, 1),
                     doubleRow(TR("notch_gain"), -20.0, -25.0, 0.0, 0.1, 1, TR("dB")),
                     intRow(TR("fadetime"), 10, 5, 100, TR("ms")),
                     doubleRow(TR("threshold"), 25.0, 10.0, 35.0, 0.1, 1, TR("dB")),
                 }),
    };
    // The gain title is shown as it is.
    table[1].titleTranslated = false;
    table[1].itemsTranslated = false;
    // The frequency shift's ratio and scale take two bytes each in the rows.
    table[4].rows[1].bytes = 2;
    table[4].rows[2].bytes = 2;
    return table;
}

// Null stands both for an index past the end and for a value that is not an integer, so callers
// handle the two alike.
IntValue* intAt(const std::vector<Value*>& values, size_t i)
{
    return i < values.size() ? dynamic_cast<IntValue*>(values[i]) : nullptr;
}

// One configuration of the voice changer: mode, shift, formant.
using VoiceTriple = std::array<IntValue*, 3>;

const QStringList& voiceModes()
{
    // Must match voiceModeCodes in length and order: "SPECTRUM" at index 2 goes with code 2, the
    // default of a new configuration.
    static const QStringList modes{"PITCHSHIFT", "CARTOON",   "SPECTRUM", "ROBORT",  "MELODY",
                                   "WHISPER",    "F0_DOMAIN", "F0_TD",    "FEEDBACK"};
    return modes;
}

const std::vector<int>& voiceModeCodes()
{
    static const std::vector<int> codes{0, 1, 2, 3, 4, 5, 6, 7, 8};
    return codes;
}

VoiceTriple createVoiceTriple(ValueRegistry* registry, ValueGroup* group)
{
    // Braces evaluate left to right, so the values join the group as mode, shift and formant, the
    // order the codec uses as well. The defaults 56 and 90 lie inside the 40 to 250 offered by the
    // tab.
    return {createRowIntValue(registry, group, 4, 2, anyNegative(voiceModeCodes())),
            createRowIntValue(registry, group, 4, 56, false), createRowIntValue(registry, group, 4, 90, false)};
}

QWidget* buildVoiceChangerTab(ValueRegistry* registry, const VoiceTriple& triple)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    if (triple[0])
        placeComboBoxRow(registry, triple[0], voiceModes(), voiceModeCodes(), QObject::tr("effect_v"), grid, QString());
    if (triple[1])
        placeIntValueRow(registry, triple[1], 40, 250, QObject::tr("shiftv"), QString(), grid);
    if (triple[2])
        placeIntValueRow(registry, triple[2], 40, 250, QObject::tr("formant_shift"), QString(), grid);
    return page;
}

// The image carries the configuration tab shown. It is kept here, so that it exists
// before the tab widget does and outlives it; the widget starts at it and writes it back.
struct VoiceChangerCodec
{
    IntValue* bypass = nullptr;
    int tab = 0;
    // Turns null when the widget is deleted, so parse can run before the panel is made and after
    // it is gone.
    QPointer<QTabWidget> tabs;
    std::vector<VoiceTriple> triples;

    void serialize(QByteArray& out) const
    {
        ByteWriter w(&out);
        w.i32(bypass ? bypass->value() : 0);
        w.i32(tab);
        // A missing number is written as 0 instead of being left out, so the later ones keep their
        // offsets. Configuration k starts at byte 8 + 12 * k, the second one at byte 20.
        for (const VoiceTriple& t : triples) {
            for (IntValue* v : t)
                w.i32(v ? v->value() : 0);
        }
    }

    bool parse(const char* data, int length)
    {
        // The length must match exactly; a shorter or longer image is refused before anything is
        // read.
        if (!data || length != kVoiceChangerBytes)
            return false;
        ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
        const int bypassValue = r.i32();
        const int shown = r.i32();
        std::vector<int> numbers;
        for (size_t i = 0; i < 3 * triples.size(); ++i)
            numbers.push_back(r.i32());
        // Nothing has been set up to this point, so a failed read leaves the values and the tab as
        // they were.
        if (!r.ok())
            return false;
        if (bypass)
            bypass->setValue(bypassValue);
        // An index that names no tab leaves the one shown.
        if (shown >= 0 && shown < kVoiceConfigurations) {
            // Stored first, so the choice holds even without a widget. With one, its change signal
            // writes the same index again.
            tab = shown;
            if (tabs)
                tabs->setCurrentIndex(shown);
        }
        // The numbers lie three to a configuration: k = 1 and j = 2 takes numbers[5], the formant
        // of the second one.
        for (size_t k = 0; k < triples.size(); ++k) {
            for (size_t j = 0; j < 3; ++j) {
                if (triples[k][j])
                    triples[k][j]->setValue(numbers[3 * k + j]);
            }
        }
        return true;
    }
};

// Makes the section over the codec's values; switching tabs sends nothing.
QWidget* buildVoiceChangerSection(ValueRegistry* registry, const std::shared_ptr<VoiceChangerCodec>& codec,
                                  QWidget* parent)
{
    auto* section = new Spoiler(QObject::tr("VoiceChanger"), QStringLiteral("VoiceChanger.pdf"), 300, parent);
    auto* grid = new QGridLayout;
    if (codec->bypass) {
        CheckBoxValueView* check = createCheckBoxValueView(registry, codec->bypass);
        // This check box does not pass through placeRow, so the disabling of a linked value is
        // repeated here.
        if (codec->bypass->followsAnother())
            check->widget()->setEnabled(false);
        auto* bypassRow = new QHBoxLayout;
        bypassRow->addWidget(new QLabel(QObject::tr("bypass")));
        bypassRow->addSpacing(15);
        bypassRow->addWidget(check->widget());
        bypassRow->addStretch(0);
        grid->addLayout(bypassRow, grid->count() == 0 ? 0 : grid->rowCount(), 0);
    }

    // A configuration's page is made when its tab is first shown.
    auto* tabs = new LazyTabWidget;
    // Each page function shares ownership of the codec, so the triples still exist when a page is
    // made late. Captions count from 1: k = 0 is "Configuration 1".
    for (size_t k = 0; k < codec->triples.size(); ++k) {
        tabs->addLazyTab(QObject::tr("Configuration %1").arg(k + 1),
                         [registry, codec, k] { return buildVoiceChangerTab(registry, codec->triples[k]); });
    }
    // Has to come before the handler below is connected. QTabWidget makes the first tab added
    // current, and a connected handler would then overwrite the stored index with 0.
    tabs->setCurrentIndex(codec->tab);
    // Setting the index that is already current emits no signal, so the first page is requested
    // explicitly.
    tabs->ensureCurrentPage();
    // -1 means no tab is left, not a choice.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [codec](int index) {
        if (index >= 0)
            codec->tab = index;
    });
    grid->addWidget(tabs, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
    codec->tabs = tabs;
    section->setContentLayout(grid);
    // A page made later can change the height of the content, so the section measures it again.
    QObject::connect(tabs, &LazyTabWidget::pageMade, section, &Spoiler::refreshContentHeight);
    return section;
}

// The hint next to the boost choice, in the row of its combo box.
void addGainHint(ValueGroup* group)
{
    // The boost choice is the first row of the gain module, so its value is the first of the
    // group.
    Value* boost = group->values().empty() ? nullptr : group->values().front();
    QWidget* combo = boost && boost->view() ? boost->view()->widget() : nullptr;
    // The grid is reached through the combo's parent, so this works only once the panel is laid
    // out; otherwise no hint is added.
    auto* grid = combo && combo->parentWidget() ? qobject_cast<QGridLayout*>(combo->parentWidget()->layout()) : nullptr;
    if (!grid)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The row is looked up, not assumed. Column 2 is free because the boost row is given no unit.
    grid->getItemPosition(grid->indexOf(combo), &row, &column, &rowSpan, &columnSpan);
    auto* hint = new QLabel(QStringLiteral("(%1)").arg(QObject::tr("6dB only valid for single ended mic")));
    grid->addWidget(hint, row, 2);
    boost->view()->addCompanion(hint);
}

EffectPanelMaker createGainValues(ValueRegistry* registry)
{
    const EffectModuleDef* table = eqChannelModule(0x2202);
    if (!table)
        return nullptr;
    // The hint and the DAC limit follow the flags of the configuration current now, not
    // when the panel is made.
    GlobalModel* model = effectModel();
    // Works on a copy, because the table entry is shared and must keep its limit. With the flag
    // set, the DAC Gain row ends at 3 instead of 15.
    auto module = std::make_shared<EffectModuleDef>(*table);
    if (model && model->sdkIsZq32n())
        module->rows[2].maximum = kZq32nDacGainMaximum;
    const bool hint = model && model->micEffectVersion();
    ValueGroup* group = nullptr;
    EffectPanelMaker make = createModulePanelValues(*module, registry, &group);
    if (!make)
        return nullptr;
    // The maker keeps the module copy alive but holds the group as a plain pointer, so it must run
    // while the group exists.
    return [module, make, group, hint](QWidget* parent) {
        QWidget* panel = make(parent);
        if (panel && hint)
            addGainHint(group);
        return panel;
    };
}

EffectPanelMaker createVoiceChangerValues(ValueRegistry* registry)
{
    ValueGroup* group = createValueGroup(registry, 0x2207);
    if (!group)
        return nullptr;
    group->addChangeHandler(sendEqChannelGroup);
    auto codec = std::make_shared<VoiceChangerCodec>();
    codec->bypass = createIntValue(registry, 0);
    if (codec->bypass)
        codec->bypass->appendTo(group, 4);
    for (int k = 0; k < kVoiceConfigurations; ++k)
        codec->triples.push_back(createVoiceTriple(registry, group));
    // The group's own values come to 4 + 120 bytes; the codec supplies the four bytes of the tab,
    // which has no value. It is shared with the panel maker, so an image read before the panel
    // exists decides which tab opens first.
    group->setCodec([codec](ValueGroup*, QByteArray& out) { codec->serialize(out); },
                    [codec](ValueGroup*, const char* data, int length) { return codec->parse(data, length); });
    return [registry, codec](QWidget* parent) { return buildVoiceChangerSection(registry, codec, parent); };
}

} // namespace

const std::vector<EffectModuleDef>& eqChannelModules()
{
    // Built on the first call and constant afterwards, so the pointers handed out by
    // eqChannelModule stay valid.
    static const std::vector<EffectModuleDef> table = makeTable();
    return table;
}

const EffectModuleDef* eqChannelModule(int groupId)
{
    for (const EffectModuleDef& m : eqChannelModules()) {
        if (m.groupId == groupId)
            return &m;
    }
    return nullptr;
}

// The channel argument is ignored: table modules carry their channel in the definition, and the
// voice changer sends through sendEqChannelGroup. An id that is neither special nor in the table
// gives an empty maker.
EffectPanelMaker createEqChannelModuleValues(int groupId, int, ValueRegistry* registry)
{
    switch (groupId) {
    case 0x2202:
        return createGainValues(registry);
    case 0x2207:
        return createVoiceChangerValues(registry);
    default:
        break;
    }
    const EffectModuleDef* module = eqChannelModule(groupId);
    if (!module)
        return nullptr;
    ValueGroup* group = nullptr;
    EffectPanelMaker make = createModulePanelValues(*module, registry, &group);
    // Replaces the row-by-row layout with the packed one. The group stays null when none was
    // created, hence the test.
    if (group && groupId == 0x2205)
        group->setCodec(serializeFrequencyShift, parseFrequencyShift);
    return make;
}

// Runs both halves in one go for callers that want the finished panel; the builders below differ
// only in the id.
QWidget* buildVirtualBassPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2201, channel, registry));
}

QWidget* buildGainPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2202, channel, registry));
}

QWidget* buildVirtualBassGainPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2203, channel, registry));
}

QWidget* buildNoiseGatePanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2204, channel, registry));
}

QWidget* buildFrequencyShiftPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2205, channel, registry));
}

QWidget* buildHowlingSuppressPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2206, channel, registry));
}

QWidget* buildVoiceChangerPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createEqChannelModuleValues(0x2207, channel, registry));
}

void serializeFrequencyShift(ValueGroup* group, QByteArray& out)
{
    const std::vector<Value*> v = group ? group->values() : std::vector<Value*>();
    auto valueOf = [&v](size_t i) { return intAt(v, i) ? intAt(v, i)->value() : 0; };
    ByteWriter w(&out);
    w.i32(valueOf(0));
    w.i16(int16_t(valueOf(1)));
    w.i16(int16_t(valueOf(2)));
    // The two check boxes become bits 0 and 2. The defaults, pitch shift off and frequency shift
    // on, give 4; both on give 5. A missing value counts as 0.
    w.u32((valueOf(3) != 0 ? 1u : 0u) | (valueOf(4) != 0 ? 4u : 0u));
}

bool parseFrequencyShift(ValueGroup* group, const char* data, int length)
{
    // Longer data is accepted here, and what follows the first 12 bytes is ignored.
    if (!group || !data || length < kFrequencyShiftBytes)
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    const int bypass = r.i32();
    const int ratio = r.i16();
    const int scale = r.i16();
    const uint32_t flags = r.u32();
    if (!r.ok())
        return false;
    const std::vector<Value*> v = group->values();
    // The reverse of the packing, looking at bits 0 and 2 only: a flag word of 5 turns both
    // choices on, 2 turns both off.
    const int numbers[5] = {bypass, ratio, scale, int(flags & 1u), int((flags >> 2) & 1u)};
    for (size_t i = 0; i < 5; ++i) {
        if (IntValue* value = intAt(v, i))
            value->setValue(numbers[i]);
    }
    return true;
}
