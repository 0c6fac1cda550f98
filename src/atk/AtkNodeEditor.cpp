/*
 * Decides for each node kind how its parameter editor opens: its size, presets and help document,
 * and whether it is a window or an embedded widget. One static table holds a row of traits per
 * kind; showParamEditor and embeddedParamEditor look up the row and pass it to the maker installed
 * with setParamDialogMaker. The widget is kept in the caller's QPointer, so it is reused until it
 * is deleted and then made again. Until a maker is installed, no editor is created.
 */
#include "atk/AtkNodeEditor.h"

#include "atk/AtkNode.h"
#include "atk/params/AtkNodeParam.h"
#include "atk/params/AtkWdrcParam.h"
#include "values/IntValue.h"
#include "values/ValueGroupSnapshot.h"
#include "widgets/ComboItems.h"

#include <QComboBox>

#include <array>

// The presets live in the core library's resources (static: registered on demand; the
// macro works outside a namespace only).
static bool registerPresetResources()
{
    Q_INIT_RESOURCE(templs);
    return true;
}

namespace atk {

namespace {

// Null until setParamDialogMaker is called, so it is tested before each use.
ParamDialogMaker g_dialogMaker = nullptr;

using K = AtkNodeKind;

constexpr EditorPreset kDrcPresets[] = {
    {"limiter -10db(WDRC)", ":/res/templs/drc-limiter-10db.bin"},
    {"limiter -10db(DRC)", ":/res/templs/drc-limiter-10db-drc.bin"},
    {"compressor -10db@2:1(WDRC)", ":/res/templs/drc-compressor-10db@2_1.bin"},
    {"compressor -10db@2:1(DRC)", ":/res/templs/drc-compressor-10db@2_1-drc.bin"},
    {"limiter -10db(WDRC24)", ":/res/templs/drc-limiter-10db-wdrc24.bin"},
    {"limiter -10db(DRC24)", ":/res/templs/drc-limiter-10db-drc24.bin"},
    {"compressor -10db@2:1(WDRC24)", ":/res/templs/drc-compressor-10db@2_1-wdrc24.bin"},
    {"compressor -10db@2:1(DRC24)", ":/res/templs/drc-compressor-10db@2_1-drc24.bin"},
};
// The DRC filter splits the list above by index, 0 to 3 and 4 to 7, so a preset added to the first
// group must raise this number too.
constexpr int kDrcPlainPresets = 4; // the first four; the rest are the 24-bit ones

constexpr EditorPreset kPlateReverbPresets[] = {
    {"preverb0", ":/res/templs/preverb0.bin"},
    {"preverb1", ":/res/templs/preverb1.bin"},
    {"preverb2", ":/res/templs/preverb2.bin"},
    {"preverb3", ":/res/templs/preverb3.bin"},
};
constexpr EditorPreset kPoint360TfPresets[] = {
    {"effect0", ":/res/templs/p360tfEffect0.bin"},
    {"effect1", ":/res/templs/p360tfEffect1.bin"},
    {"effect2", ":/res/templs/p360tfEffect2.bin"},
};
constexpr EditorPreset kSurroundPresets[] = {
    {"surEffect1", ":/res/templs/p_surEffect1.bin"}, {"surEffect2", ":/res/templs/p_surEffect2.bin"},
    {"surEffect3", ":/res/templs/p_surEffect3.bin"}, {"surEffect4", ":/res/templs/p_surEffect4.bin"},
    {"surEffect5", ":/res/templs/p_surEffect5.bin"}, {"surEffect6", ":/res/templs/p_surEffect6.bin"},
};
constexpr EditorPreset kVoicePresets[] = {
    {"children", ":/res/templs/p_wawa.bin"},
    {"male", ":/res/templs/p_male.bin"},
    {"monster", ":/res/templs/p_monster.bin"},
    {"femail0", ":/res/templs/p_femail0.bin"},
    {"femail1", ":/res/templs/p_femail1.bin"},
    {"femail2", ":/res/templs/p_femail2.bin"},
    {"duck", ":/res/templs/p_duck.bin"},
    {"minions", ":/res/templs/p_minions.bin"},
    {"robort", ":/res/templs/p_robort.bin"},
    {"aspirateaspirated", ":/res/templs/p_aspirateaspirated.bin"},
    {"melody", ":/res/templs/p_melody.bin"},
    // Not among the resources: choosing it changes nothing.
    {"modulated", ":/res/templs/p_modulated.bin"},
};

// Taking the array by reference lets the compiler supply N, so the count cannot drift from the
// list. The traits keep a pointer to the list, not a copy, so the list needs static lifetime.
template <size_t N>
constexpr EditorTraits withPresets(EditorTraits t, const EditorPreset (&list)[N])
{
    t.presets = list;
    t.presetCount = int(N);
    return t;
}

EditorTraits row(K kind, const char* help = nullptr)
{
    EditorTraits t{kind};
    t.helpDocument = help;
    return t;
}

// Built on the first call and constant afterwards, so the references editorTraits hands out stay
// valid.
const std::array<EditorTraits, size_t(K::Count)>& table()
{
    static const std::array<EditorTraits, size_t(K::Count)> rows = [] {
        std::array<EditorTraits, size_t(K::Count)> r{};
        // Every kind first gets a plain row, so a kind not named below still has a usable entry.
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = row(K(i));
        // The index comes from the kind inside t, so the order of the calls below does not matter.
        auto set = [&r](const EditorTraits& t) { r[size_t(t.kind)] = t; };
        EditorTraits drc = withPresets(row(K::DRC, "DRC.pdf"), kDrcPresets);
        drc.width = 1001;
        drc.height = 650;
        drc.scaled = true;
        drc.drcPresetFilter = true;
        set(drc);
        EditorTraits crossOver = row(K::CrossOver, "CrossOver_twoband.pdf");
        // helpDocumentOf offers this document only while the node has exactly two outputs.
        crossOver.helpWithTwoOutputs = true;
        crossOver.skipCases = true;
        set(crossOver);
        EditorTraits dynEq = row(K::DynamicEQ, "Dynamic_EQ.pdf");
        dynEq.width = 850;
        dynEq.height = 520;
        set(dynEq);
        EditorTraits dynEqPro = row(K::DynamicEQPro);
        dynEqPro.showHeight = 570;
        set(dynEqPro);
        set(row(K::Echo, "Echo.pdf"));
        EditorTraits exciter = row(K::HarmonicExciter, "HarmonicExciter.pdf");
        exciter.skipCases = true;
        set(exciter);
        set(row(K::HowlingPitchShift, "FrequencyShift.pdf"));
        set(row(K::NoiseGate, "Noisegate.pdf"));
        set(row(K::NotchHowling, "HowlingSuppress.pdf"));
        set(withPresets(row(K::PlateReverb, "Plate_reverb.pdf"), kPlateReverbPresets));
        set(withPresets(row(K::Point360Tf, "Point360TF.pdf"), kPoint360TfPresets));
        set(row(K::SteroMix, "SteroMix.pdf"));
        set(withPresets(row(K::SurroundEffect), kSurroundPresets));
        set(row(K::VirtualBass, "VirtualBass.pdf"));
        set(withPresets(row(K::VoiceChanger, "VoiceChanger.pdf"), kVoicePresets));
        for (K embedded : {K::AdcPga, K::AdcPga2, K::DacPga}) {
            EditorTraits t = row(embedded);
            // For these kinds showParamEditor makes the embedded widget instead of raising a
            // window.
            t.embedOnly = true;
            set(t);
        }
        return r;
    }();
    return rows;
}

QStringList presetTexts(int from, int to)
{
    QStringList texts;
    // The end is exclusive: (0, 4) gives entries 0 to 3.
    for (int i = from; i < to; ++i)
        texts << QString::fromLatin1(kDrcPresets[i].text);
    return texts;
}

} // namespace

void bringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->activateWindow();
    window->show();
}

void setParamDialogMaker(ParamDialogMaker maker)
{
    g_dialogMaker = maker;
}

void initPresetResources()
{
    // A function-local static is initialised once, so repeated calls do not register the resources
    // again.
    static const bool done = registerPresetResources();
    Q_UNUSED(done);
}

// Which DRC presets can be chosen: on 1.0.0.1 and 1.0.0.3 those of the type's family,
// elsewhere never the 24-bit ones.
void installDrcPresetFilter(AtkNodeParam* param, QComboBox* box)
{
    // Any other kind of parameter set gives null here, and the box is left as it is.
    auto* wdrc = dynamic_cast<AtkNodeWDRCParam*>(param);
    if (!wdrc || !box)
        return;
    const EQVer v = param->channelVersion();
    const QStringList plain = presetTexts(0, kDrcPlainPresets);
    const QStringList wide = presetTexts(kDrcPlainPresets, int(std::size(kDrcPresets)));
    if (v == EQVer{1, 0, 0, 1} || v == EQVer{1, 0, 0, 3}) {
        // This cast is unchecked: the DrcType field has to stay an IntValue.
        auto* type = static_cast<IntValue*>(wdrc->field(AtkNodeWDRCParam::DrcType));
        // The listener is stored with the value and may outlive the box; the QPointer turns null
        // when the box is deleted, and the listener then does nothing.
        QPointer<QComboBox> guarded = box;
        auto apply = [guarded, type, plain, wide](Value*) {
            if (!guarded)
                return;
            // Without this step the items disabled for the previous type would stay disabled after
            // a change.
            enableAllComboItems(guarded);
            // Types 0 and 1 keep the plain presets and lose the 24-bit ones; any other type, such
            // as 2, gets the reverse.
            disableComboItems(guarded, type->value() == 0 || type->value() == 1 ? wide : plain);
        };
        type->addListener(apply);
        // Applied once by hand so that the box fits the current type before any change arrives.
        apply(type);
    } else {
        enableAllComboItems(box);
        disableComboItems(box, wide);
    }
}

const EditorTraits& editorTraits(AtkNodeKind kind)
{
    // A value outside the table, such as K::Count, throws std::out_of_range.
    return table().at(size_t(kind));
}

const char* helpDocumentOf(const AtkNode* node, AtkNodeKind kind)
{
    const EditorTraits& traits = editorTraits(kind);
    // The node is read only for kinds with the two-output condition, and must not be null for
    // those.
    if (!traits.helpDocument || (traits.helpWithTwoOutputs && node->outputCount() != 2))
        return nullptr;
    return traits.helpDocument;
}

void showParamEditor(AtkNode* node, AtkNodeKind kind, AtkNodeParam* param, QPointer<QWidget>& dialog)
{
    const EditorTraits& traits = editorTraits(kind);
    if (traits.embedOnly) {
        embeddedParamEditor(node, kind, param, dialog);
        return;
    }
    // The last argument is false for a window of its own and true for an embedded editor.
    if (!dialog && g_dialogMaker)
        dialog = g_dialogMaker(node, traits, param, false);
    if (!dialog)
        return;
    // Set on every show, also for a reused dialog: the height returns to showHeight while the
    // current width is kept.
    if (traits.showHeight > 0)
        dialog->resize(dialog->width(), traits.showHeight);
    bringWindowToFront(dialog);
}

QWidget* embeddedParamEditor(AtkNode* node, AtkNodeKind kind, AtkNodeParam* param, QPointer<QWidget>& dialog)
{
    const EditorTraits& traits = editorTraits(kind);
    // A kind with its own window gives null here, even when dialog already holds that window.
    if (!traits.embedOnly)
        return nullptr;
    if (!dialog && g_dialogMaker)
        dialog = g_dialogMaker(node, traits, param, true);
    return dialog;
}

} // namespace atk
