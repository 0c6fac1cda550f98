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
#include "widgets/Spoiler.h"

#include <QGroupBox>
#include <QPointer>
#include <QTabWidget>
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

int modeIdOf(ValueRegistry* registry)
{
    return registry && registry->owner() ? registry->owner()->id() : 0;
}

// Enables the tab of the type and makes it current; a type the form cannot show
// (from a linked group) is put back to the one it showed.
void showDrcTypeTab(DrcFormState& state, QTabWidget* tabs)
{
    const int t = state.type->value();
    if (!state.offers(t)) {
        state.type->setValue(state.shownType);
        return;
    }
    state.shownType = t;
    if (!tabs)
        return;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, false);
    if (t >= 1 && t <= tabs->count()) {
        tabs->setTabEnabled(t - 1, true);
        tabs->setCurrentIndex(t - 1);
    }
}

void addChannelWdrcTab(DrcFormState& state, ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs, int n)
{
    state.channels.resize(size_t(n));
    auto channelPage = [&](int i, const QString& title) {
        std::vector<Value*> list;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        QWidget* box = buildChannelWdrcBox(registry, group, title, list, state.channels[size_t(i)]);
        addEqChannelResetButton(group, list, layout);
        layout->addWidget(box);
        return page;
    };
    if (n == 1) {
        tabs->addTab(channelPage(0, QObject::tr("WDRC")), QObject::tr("WDRC"));
        return;
    }
    auto* nested = new QTabWidget;
    for (int i = 0; i < n; ++i) {
        const QString title = QObject::tr("Channel %1").arg(i);
        nested->addTab(channelPage(i, title), title);
    }
    tabs->addTab(nested, QObject::tr("WDRC"));
}

Spoiler* buildForm(DrcForm form, int channel, ValueRegistry* registry, int groupId, bool restrictTypes)
{
    ValueGroup* group = createValueGroup(registry, groupId);
    if (!group)
        return nullptr;
    group->addChangeHandler(sendEqChannelGroup);
    const QString title = form == DrcForm::Channel ? QObject::tr("DRC") : QObject::tr("DRC Settings");
    auto* section = new Spoiler(title, QString(), kAnimationMs);
    auto* layout = new QVBoxLayout;
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("drcTypeTabs"));

    auto state = std::make_shared<DrcFormState>();
    state->form = form;
    // The limiter form has no WDRC layout, so it never offers the type.
    const int wdrcChannels = form == DrcForm::Channel ? wdrcChannelCount(channel, modeIdOf(registry), groupId) : 0;
    state->wdrcOffered = wdrcChannels > 0;
    state->type = createIntValue(registry, DrcNone);
    state->type->setId(1);
    state->type->appendTo(group, 0);

    std::vector<QString> texts;
    std::vector<int> codes;
    for (const DrcTypeLayout& l : drcLayouts(form)) {
        if (state->offers(l.type)) {
            texts.push_back(QObject::tr(kTypeTexts[l.type]));
            codes.push_back(l.type);
        }
    }
    ComboBoxView* combo = createComboBoxView(registry, state->type, texts, codes);
    layout->addWidget(combo->widget());
    if (form == DrcForm::Channel && restrictTypes) {
        disableComboItems(combo->comboBox(), {QObject::tr(kTypeTexts[DrcMultiBandLimiter]),
                                              QObject::tr(kTypeTexts[DrcCompressor]),
                                              QObject::tr(kTypeTexts[DrcMultiBandCompressor])});
    }
    QPointer<QTabWidget> guardedTabs = tabs;
    DrcFormState* raw = state.get();
    state->type->addListener([state, guardedTabs](Value*) { showDrcTypeTab(*state, guardedTabs); });

    raw->lists[DrcLimiter] = addLimiterTab(registry, group, tabs);
    if (form != DrcForm::Limiter) {
        raw->lists[DrcMultiBandLimiter] = addMultiBandLimiterTab(registry, group, tabs);
        raw->lists[DrcCompressor] = addCompressorTab(registry, group, tabs);
        raw->lists[DrcMultiBandCompressor] = addMultiBandCompressorTab(registry, group, tabs);
    }
    if (form == DrcForm::Full) {
        raw->lists[DrcWdrc] = addWdrcTab(raw->curves[0], registry, group, tabs);
        MultiBandWdrcTab mb =
            addMultiBandWdrcTab(registry, group, tabs, {QObject::tr("low-freq"), QObject::tr("high-freq")});
        raw->lists[DrcMultiBandWdrc] = {mb.crossover, mb.dividerOrder};
        for (size_t i = 0; i < mb.bands.size() && i < 2; ++i)
            raw->curves[i + 1] = mb.bands[i];
    }
    if (form == DrcForm::Channel && wdrcChannels > 0)
        addChannelWdrcTab(*raw, registry, group, tabs, wdrcChannels);

    layout->addWidget(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, false);

    DrcFormCodec(state).install(group);
    if (form == DrcForm::Channel && wdrcChannels > 0) {
        DrcChannelExtraCodec(state).install(group);
        linkValuesWithId(group, 6);
        linkValuesWithId(group, 5);
    }
    section->setContentLayout(layout);
    return section;
}

} // namespace

int wdrcChannelCount(int channel, int modeId, int groupId)
{
    GlobalModel* model = effectModel();
    if (!model)
        return 0;
    for (const GroupConstraint& c : model->constraints(channel)) {
        if (c.type != 2 && c.type != 3)
            continue;
        const auto pair = std::make_pair(modeId, groupId);
        if (std::find(c.args.begin(), c.args.end(), pair) != c.args.end())
            return c.type == 2 ? 1 : 2;
    }
    return 0;
}

Spoiler* buildDrcFullForm(int channel, ValueRegistry* registry, int groupId)
{
    return buildForm(DrcForm::Full, channel, registry, groupId, false);
}

Spoiler* buildDrcChannelForm(int channel, ValueRegistry* registry, int groupId, bool restrictTypes)
{
    return buildForm(DrcForm::Channel, channel, registry, groupId, restrictTypes);
}

Spoiler* buildDrcLimiterForm(int channel, ValueRegistry* registry, int groupId)
{
    return buildForm(DrcForm::Limiter, channel, registry, groupId, false);
}

QWidget* buildDrcSettingsPanel(int channel, ValueRegistry* registry)
{
    if (sdkIsZq33nV0711())
        return buildDrcLimiterForm(channel, registry, kGroup2101);
    return buildDrcChannelForm(channel, registry, kGroup2101, micEffectVersion());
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
