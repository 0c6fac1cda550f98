/*
 * Builds the DRC panels in two steps: createFormValues makes a group's values, the form state, the
 * codecs and the listeners, and makeDrcPanel puts a type combo box and lazily made tabs over them,
 * at once or later. The type value steers both. Its listener runs showDrcType, which records the
 * type, marks the rows that a reset passes by and opens the matching tab. The record and the marks
 * live with the values, so they are kept up even while no panel exists. The public functions
 * differ in the form they choose and in whether they build now or hand back a maker.
 */
#include "effects/drc/DrcPanels.h"

#include "effects/EffectRows.h"
#include "effects/drc/DrcLayouts.h"
#include "effects/drc/DrcSubPanels.h"
#include "effects/drc/WdrcSubPanels.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "values/ComboBoxView.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "values/ValueViewFactory.h"
#include "widgets/ComboItems.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QGroupBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kAnimationMs = 300;
constexpr int kGroup2101 = 0x2101;

// Combo texts of the type codes 0 to 6.
const char* const kTypeTexts[] = {
    QT_TRANSLATE_NOOP("QObject", "None"),
    QT_TRANSLATE_NOOP("QObject", "Limiter"),
    QT_TRANSLATE_NOOP("QObject", "MultiBand Limiter"),
    QT_TRANSLATE_NOOP("QObject", "Compressor"),
    QT_TRANSLATE_NOOP("QObject", "MultiBand Compressor"),
    QT_TRANSLATE_NOOP("QObject", "WDRC"),
    QT_TRANSLATE_NOOP("QObject", "MultiBand WDRC"),
};

// The mode's id, which wdrcChannelCount matches against the constraints; 0 when there is no
// registry or it has no owner.
int modeIdOf(ValueRegistry* registry)
{
    return registry && registry->owner() ? registry->owner()->id() : 0;
}

// The tab of each type is the type's code less one.
constexpr int kTabCount = 6;

// A DRC panel's values, made with the mode, and what its widgets need later: the form
// state the codecs share, each tab's values, and what a reset passes by while its tab
// or box is closed (the same rows the widgets show disabled).
struct DrcPanelValues
{
    // Shared with the codecs installed on the group, so a later change of shownType is seen there
    // too.
    std::shared_ptr<DrcFormState> state;
    ValueGroup* group = nullptr;
    bool restrictTypes = false;
    LimiterTab limiter;
    MultiBandLimiterTab multiBandLimiter;
    CompressorTab compressor;
    MultiBandCompressorTab multiBandCompressor;
    DrcTabValues wdrc;
    MultiBandWdrcTab multiBandWdrc;
    std::vector<DrcTabValues> channelTabs; // one per WDRC channel of the channel form
    // Indexed by the type code less one, so the rows of DrcCompressor (3) are at 2, whereas
    // state->lists is indexed by the code itself.
    std::vector<Value*> tabRows[kTabCount];
    QPointer<LazyTabWidget> tabs; // once the panel is made
};

// Rows of closed tabs, of the high band while the compressor has two stages, and rms
// times while their detector is PEAK, as the widgets show them.
void holdClosedRows(const DrcPanelValues& p)
{
    // DrcNone gives -1, which matches no tab, so the rows of every tab are then held.
    const int open = p.state->shownType - 1;
    for (int i = 0; i < kTabCount; ++i) {
        // This pass both sets and clears the mark, so it has to run first: the steps after it only
        // add marks to rows of the open tab.
        for (Value* v : p.tabRows[i])
            v->setHeldFromReset(i != open);
    }
    // stage is null in the limiter form, which makes no such tab. With two stages the high band,
    // index 2, is held even while its own tab is open.
    if (IntValue* stage = p.multiBandCompressor.stage; stage && stage->value() == 2) {
        for (Value* v : p.multiBandCompressor.bands[2].rows())
            v->setHeldFromReset(true);
    }
    // Slots that the form left empty have null pointers and are passed over.
    const auto holdRms = [](IntValue* detect, IntValue* rms) {
        if (detect && rms && detect->value() == 0)
            rms->setHeldFromReset(true);
    };
    for (const WdrcCurveSlots& c : p.state->curves)
        holdRms(c.detectMode, c.rmsTime);
    for (const ChannelWdrcSlots& c : p.state->channels)
        holdRms(c.detectMode, c.rmsTime);
}

// Only the tab of the type is enabled; making it current makes its page. The current
// tab is moved before the others are disabled, since disabling the current tab moves
// it on (which would make every page on the way).
void openTypeTab(LazyTabWidget* tabs, int type)
{
    if (!tabs)
        return;
    // Type 3 opens tab 2. DrcNone, or a code beyond the number of tabs, gives -1 and ends with no
    // tab enabled.
    const int open = type >= 1 && type <= tabs->count() ? type - 1 : -1;
    // Enabled before it is made current, because an earlier call for another type has disabled it.
    if (open >= 0) {
        tabs->setTabEnabled(open, true);
        tabs->setCurrentIndex(open);
    }
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        if (i != open && i != current)
            tabs->setTabEnabled(i, false);
    }
    // Reached for a type without a tab: the current one was spared in the loop and goes last, when
    // no enabled tab is left for the widget to move on to.
    if (current != open)
        tabs->setTabEnabled(current, false);
    tabs->ensureCurrentPage();
}

// Opens the tab of the type; a type the form cannot show (from a linked group) is put
// back to the one it showed.
void showDrcType(DrcPanelValues& p)
{
    DrcFormState& state = *p.state;
    const int t = state.type->value();
    if (!state.offers(t)) {
        // shownType, the marks and the open tab still belong to the former type, so putting the
        // value back is all that is needed.
        state.type->setValue(state.shownType);
        return;
    }
    // Recorded first, since holdClosedRows takes the open tab from shownType.
    state.shownType = t;
    holdClosedRows(p);
    // tabs is null until a panel is made and again after its widget is destroyed; then only the
    // record and the marks change.
    openTypeTab(p.tabs, t);
}

// Makes the values of one form and fills the lists and slots that its codecs work through. The
// result is null when no group could be made. Tabs that the form does not have keep empty slots,
// which holdClosedRows and makeDrcPanel test for.
std::shared_ptr<DrcPanelValues> createFormValues(DrcForm form, int channel, ValueRegistry* registry, int groupId,
                                                 bool restrictTypes)
{
    ValueGroup* group = createValueGroup(registry, groupId);
    if (!group)
        return nullptr;
    group->addChangeHandler(sendEqChannelGroup);
    auto p = std::make_shared<DrcPanelValues>();
    p->group = group;
    // The restriction counts in the channel form alone, whatever the caller passes.
    p->restrictTypes = form == DrcForm::Channel && restrictTypes;
    p->state = std::make_shared<DrcFormState>();
    DrcFormState& state = *p->state;
    state.form = form;
    // The limiter form has no WDRC layout, so it never offers the type.
    const int wdrcChannels = form == DrcForm::Channel ? wdrcChannelCount(channel, modeIdOf(registry), groupId) : 0;
    state.wdrcOffered = wdrcChannels > 0;
    state.type = createIntValue(registry, DrcNone);
    state.type->setId(1);
    state.type->appendTo(group, 0);
    // The listeners keep the panel's values for as long as the values live.
    state.type->addListener([p](Value*) { showDrcType(*p); });

    p->limiter = createLimiterTab(registry, group);
    // image holds the values in the order that the layout fields index, rows those that have a row
    // on the tab; the orders differ, so one cannot replace the other.
    state.lists[DrcLimiter] = p->limiter.values.image;
    p->tabRows[DrcLimiter - 1] = p->limiter.values.rows;
    if (form != DrcForm::Limiter) {
        p->multiBandLimiter = createMultiBandLimiterTab(registry, group);
        p->compressor = createCompressorTab(registry, group);
        p->multiBandCompressor = createMultiBandCompressorTab(registry, group);
        state.lists[DrcMultiBandLimiter] = p->multiBandLimiter.values.image;
        state.lists[DrcCompressor] = p->compressor.values.image;
        state.lists[DrcMultiBandCompressor] = p->multiBandCompressor.values.image;
        p->tabRows[DrcMultiBandLimiter - 1] = p->multiBandLimiter.values.rows;
        p->tabRows[DrcCompressor - 1] = p->compressor.values.rows;
        p->tabRows[DrcMultiBandCompressor - 1] = p->multiBandCompressor.values.rows;
    }
    if (form == DrcForm::Full) {
        p->wdrc = createWdrcTab(registry, group, state.curves[0]);
        p->multiBandWdrc = createMultiBandWdrcTab(registry, group, 2);
        state.lists[DrcWdrc] = p->wdrc.image;
        state.lists[DrcMultiBandWdrc] = {p->multiBandWdrc.crossover, p->multiBandWdrc.dividerOrder};
        // Slot 0 belongs to the WDRC tab, so band 0 goes to curves[1] and band 1 to curves[2]. The
        // limit of 2 keeps the index within the three slots.
        for (size_t i = 0; i < p->multiBandWdrc.bands.size() && i < 2; ++i)
            state.curves[i + 1] = p->multiBandWdrc.bands[i];
        p->tabRows[DrcWdrc - 1] = p->wdrc.rows;
        p->tabRows[DrcMultiBandWdrc - 1] = p->multiBandWdrc.values.rows;
    }
    if (wdrcChannels > 0) {
        // Both vectors get their final size before the loop, so growth cannot move the elements
        // that it takes references to.
        state.channels.resize(size_t(wdrcChannels));
        p->channelTabs.resize(size_t(wdrcChannels));
        for (int i = 0; i < wdrcChannels; ++i) {
            DrcTabValues& tab = p->channelTabs[size_t(i)];
            createChannelWdrcValues(registry, group, tab, state.channels[size_t(i)]);
            // The channels share the one WDRC tab, so their rows are gathered in one list and held
            // or released together.
            std::vector<Value*>& rows = p->tabRows[DrcWdrc - 1];
            rows.insert(rows.end(), tab.rows.begin(), tab.rows.end());
        }
    }

    DrcFormCodec(p->state).install(group);
    if (wdrcChannels > 0) {
        DrcChannelExtraCodec(p->state).install(group);
        linkValuesWithId(group, 6);
        linkValuesWithId(group, 5);
    }
    // The stage and the detectors change which rows are held without any change of type, so they
    // need a listener of their own.
    const auto hold = [p](Value*) { holdClosedRows(*p); };
    if (p->multiBandCompressor.stage)
        p->multiBandCompressor.stage->addListener(hold);
    for (const WdrcCurveSlots& c : state.curves) {
        if (c.detectMode)
            c.detectMode->addListener(hold);
    }
    // channels has just the slots made above, while curves has a fixed three that stay empty
    // outside the full form, hence the test there.
    for (const ChannelWdrcSlots& c : state.channels)
        c.detectMode->addListener(hold);
    // Sets the marks for the starting state; otherwise they would wait for the first change of a
    // value listened to.
    holdClosedRows(*p);
    return p;
}

QWidget* buildChannelWdrcPage(ValueRegistry* registry, const DrcPanelValues& p)
{
    const int n = int(p.channelTabs.size());
    auto channelPage = [&](int i, const QString& title) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        QWidget* box = buildChannelWdrcBox(registry, p.state->channels[size_t(i)], title);
        // The button is given this channel's image only, not the values of the whole tab.
        addEqChannelResetButton(p.group, p.channelTabs[size_t(i)].image, layout);
        layout->addWidget(box);
        return page;
    };
    if (n == 1)
        return channelPage(0, QObject::tr("WDRC"));
    auto* nested = new QTabWidget;
    for (int i = 0; i < n; ++i) {
        // Titles count from 0, so two channels are shown as "Channel 0" and "Channel 1".
        const QString title = QObject::tr("Channel %1").arg(i);
        nested->addTab(channelPage(i, title), title);
    }
    return nested;
}

// The panel over values made before: the type combo over one tab per type, the tab of
// the type shown so far open.
Spoiler* makeDrcPanel(ValueRegistry* registry, const std::shared_ptr<DrcPanelValues>& values, QWidget* parent)
{
    DrcPanelValues& p = *values;
    const DrcFormState& state = *p.state;
    const DrcForm form = state.form;
    const QString title = form == DrcForm::Channel ? QObject::tr("DRC") : QObject::tr("DRC Settings");
    auto* section = new Spoiler(title, QString(), kAnimationMs, parent);
    auto* layout = new QVBoxLayout;
    auto* tabs = new LazyTabWidget;
    tabs->setObjectName(QStringLiteral("drcTypeTabs"));

    // The two lists run in parallel and skip what the form does not offer, so a combo index is not
    // a type code; codes maps it back.
    std::vector<QString> texts;
    std::vector<int> codes;
    for (const DrcTypeLayout& l : drcLayouts(form)) {
        if (state.offers(l.type)) {
            texts.push_back(QObject::tr(kTypeTexts[l.type]));
            codes.push_back(l.type);
        }
    }
    ComboBoxView* combo = createComboBoxView(registry, state.type, texts, codes);
    // A type led by another group's is not the user's to choose.
    if (state.type->followsAnother())
        combo->widget()->setEnabled(false);
    layout->addWidget(combo->widget());
    if (p.restrictTypes) {
        // The items are named by their text, so these must go through the same translation as the
        // texts put in above.
        disableComboItems(combo->comboBox(), {QObject::tr(kTypeTexts[DrcMultiBandLimiter]),
                                              QObject::tr(kTypeTexts[DrcCompressor]),
                                              QObject::tr(kTypeTexts[DrcMultiBandCompressor])});
    }

    // Tabs have to be added in the order of the type codes, because openTypeTab uses the code less
    // one as index. A form may leave types out only at the end: the limiter form stops after code
    // 1, the channel form after 4 or 5.
    addLimiterTab(registry, p.group, p.limiter, tabs);
    if (form != DrcForm::Limiter) {
        addMultiBandLimiterTab(registry, p.group, p.multiBandLimiter, tabs);
        addCompressorTab(registry, p.group, p.compressor, tabs);
        addMultiBandCompressorTab(registry, p.group, p.multiBandCompressor, tabs);
    }
    if (form == DrcForm::Full) {
        addWdrcTab(registry, p.group, p.wdrc, state.curves[0], tabs);
        addMultiBandWdrcTab(registry, p.group, p.multiBandWdrc, {QObject::tr("low-freq"), QObject::tr("high-freq")},
                            tabs);
    }
    // Only the channel form fills channelTabs, so this never adds a second WDRC tab to the full
    // form. The lambda holds the shared pointer, which keeps the values until the page is made.
    if (!p.channelTabs.empty())
        tabs->addLazyTab(QObject::tr("WDRC"), [registry, values] { return buildChannelWdrcPage(registry, *values); });

    layout->addWidget(tabs);
    // From here showDrcType reaches the widgets; the call after it catches up with a type set
    // before the panel was made.
    p.tabs = tabs;
    openTypeTab(tabs, state.shownType);
    section->setContentLayout(layout);
    // A page made later may be taller than the one measured now.
    QObject::connect(tabs, &LazyTabWidget::pageMade, section, &Spoiler::refreshContentHeight);
    return section;
}

std::shared_ptr<DrcPanelValues> createPanelValues(int groupId, int channel, ValueRegistry* registry)
{
    if (groupId == kGroup2101) {
        if (sdkIsZq33nV0711())
            return createFormValues(DrcForm::Limiter, channel, registry, groupId, false);
        // In this form micEffectVersion() decides whether the multiband and compressor entries are
        // greyed out in the combo box.
        return createFormValues(DrcForm::Channel, channel, registry, groupId, micEffectVersion());
    }
    if (groupId >= 0x2102 && groupId <= 0x2104)
        return createFormValues(DrcForm::Full, channel, registry, groupId, false);
    return nullptr;
}

// Builds the panel without a parent, so the caller has to place it; null values give a null panel.
Spoiler* makeNow(const std::shared_ptr<DrcPanelValues>& p, ValueRegistry* registry)
{
    return p ? makeDrcPanel(registry, p, nullptr) : nullptr;
}

} // namespace

int wdrcChannelCount(int channel, int modeId, int groupId)
{
    GlobalModel* model = effectModel();
    if (!model)
        return 0;
    // The first match ends the search. For mode 4 and group 0x2101, a type-3 constraint listing
    // the pair (4, 0x2101) gives 2, a type-2 one gives 1.
    for (const GroupConstraint& c : model->constraints(channel)) {
        if (c.type != 2 && c.type != 3)
            continue;
        const auto pair = std::make_pair(modeId, groupId);
        if (std::find(c.args.begin(), c.args.end(), pair) != c.args.end())
            return c.type == 2 ? 1 : 2;
    }
    return 0;
}

std::function<QWidget*(QWidget* parent)> createDrcPanelValues(int groupId, int channel, ValueRegistry* registry)
{
    std::shared_ptr<DrcPanelValues> p = createPanelValues(groupId, channel, registry);
    if (!p)
        return nullptr;
    // The maker's copy of p keeps the values alive; registry is a bare pointer and has to outlive
    // the maker.
    return [registry, p](QWidget* parent) { return makeDrcPanel(registry, p, parent); };
}

// Takes the group id as given, without the range check of createPanelValues.
Spoiler* buildDrcFullForm(int channel, ValueRegistry* registry, int groupId)
{
    return makeNow(createFormValues(DrcForm::Full, channel, registry, groupId, false), registry);
}

Spoiler* buildDrcChannelForm(int channel, ValueRegistry* registry, int groupId, bool restrictTypes)
{
    return makeNow(createFormValues(DrcForm::Channel, channel, registry, groupId, restrictTypes), registry);
}

Spoiler* buildDrcLimiterForm(int channel, ValueRegistry* registry, int groupId)
{
    return makeNow(createFormValues(DrcForm::Limiter, channel, registry, groupId, false), registry);
}

QWidget* buildDrcSettingsPanel(int channel, ValueRegistry* registry)
{
    // Goes through createPanelValues because the form of this group depends on the SDK, unlike the
    // three groups below.
    return makeNow(createPanelValues(kGroup2101, channel, registry), registry);
}

QWidget* buildDrc2102Panel(int channel, ValueRegistry* registry)
{
    return buildDrcFullForm(channel, registry, 0x2102);
}

QWidget* buildDrc2103Panel(int channel, ValueRegistry* registry)
{
    return buildDrcFullForm(channel, registry, 0x2103);
}

QWidget* buildDrc2104Panel(int channel, ValueRegistry* registry)
{
    return buildDrcFullForm(channel, registry, 0x2104);
}
