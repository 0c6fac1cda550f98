#include "effects/drc/DrcSubPanels.h"

#include "effects/EffectRows.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "values/AudioLevel.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ValueGroup.h"

#include <QGridLayout>
#include <QPointer>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kThresholdMinimum = -60.0; // dB
constexpr double kThresholdMaximum = 0.0;   // dB
constexpr int kFixedQ15One = 32768;
constexpr int kFixedHundred = 100;

IntValue* asInt(Value* v)
{
    return static_cast<IntValue*>(v);
}

Value* fixedWord(ValueRegistry* registry, ValueGroup* group, int value)
{
    IntValue* v = createIntValue(registry, value);
    return v ? v->appendTo(group, 4) : nullptr;
}

QWidget* parentOf(ValueView* view)
{
    return view ? view->widget() : nullptr;
}

// Refuses (with the message) an edit that would put `edited` on the wrong side of
// `partner`: above it when editedIsLower, below it otherwise; strict refuses equality.
template <typename View, typename Partner>
void guardOrder(View* view, Partner* partner, bool editedIsLower, bool strict, const char* text)
{
    if (!view || !partner)
        return;
    view->setValidator([view, partner, editedIsLower, strict, text](auto proposed) {
        const auto other = partner->value();
        bool refused = editedIsLower ? proposed > other : proposed < other;
        if (strict && proposed == other)
            refused = true;
        if (refused)
            Prompt::instance().warning(parentOf(view), QObject::tr("invalid value"), QObject::tr(text));
        return !refused;
    });
}

const char* const kThresholdOrder = QT_TRANSLATE_NOOP("QObject", "threshold 2 cannot samller than threshold 1");
const char* const kRatioOrder = QT_TRANSLATE_NOOP("QObject", "compress ratio 2 cannot smaller than compress ratio 1");
const char* const kCrossoverOrder =
    QT_TRANSLATE_NOOP("QObject", "low-middle crossover point should smaller than middle-high crossover point");

QWidget* tabPage(ValueGroup* group, const std::vector<Value*>& list, QVBoxLayout** layoutOut)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    addEqChannelResetButton(group, list, layout);
    *layoutOut = layout;
    return page;
}

struct Crossovers
{
    Value* low = nullptr;
    Value* high = nullptr;
    Value* divider = nullptr;
};

Crossovers addCrossoverRows(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, const char* highCaption,
                            int dividerId)
{
    Crossovers c;
    IntValueView* lowView = nullptr;
    IntValueView* highView = nullptr;
    c.low = addIntValueRow(registry, group, 4, 20, 20, 600, QObject::tr("low-middle crossover point"),
                           QStringLiteral("Hz"), grid, &lowView);
    c.high = addIntValueRow(registry, group, 4, 1000, 0, 20000, QObject::tr(highCaption), QStringLiteral("Hz"), grid,
                            &highView);
    c.divider = addComboBoxRow(registry, group, 4, 2, {QStringLiteral("2"), QStringLiteral("4")}, {2, 4},
                               QObject::tr("Divider Order"), grid, QString());
    if (c.divider)
        c.divider->setId(dividerId);
    guardOrder(lowView, asInt(c.high), true, true, kCrossoverOrder);
    guardOrder(highView, asInt(c.low), false, true, kCrossoverOrder);
    return c;
}

} // namespace

bool sdkIsZq33nV0711()
{
    GlobalModel* model = effectModel();
    return model && model->sdkIsZq33nV0711();
}

bool micEffectVersion()
{
    GlobalModel* model = effectModel();
    return model && model->micEffectVersion();
}

int drcThresholdFromQ15(const char* data, int length, int offset, double& out)
{
    double dB = 0;
    const int n = q15ToDb(data, length, offset, dB);
    if (n > 0)
        out = std::isfinite(dB) ? dB : kThresholdMinimum;
    return n;
}

DoubleValue* addDrcThresholdRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, int decimals,
                                QString caption, DoubleValueView** view)
{
    double step = 0.1;
    int shown = 1;
    if (decimals == 0) {
        step = 1.0;
        shown = 0;
    } else if (decimals == 2) {
        step = 0.01;
        shown = 2;
    }
    if (caption.isEmpty())
        caption = QObject::tr("Threshold");
    auto* value = static_cast<DoubleValue*>(addDoubleValueRow(registry, group, 4, 0.0, kThresholdMinimum,
                                                              kThresholdMaximum, step, shown, caption,
                                                              QStringLiteral("dB"), grid, view));
    if (value)
        value->setCodec(dbToQ15, drcThresholdFromQ15);
    return value;
}

QGroupBox* buildLimiterBandBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                               std::vector<Value*>& values, int releaseMaximum, QGridLayout* grid)
{
    auto* box = new QGroupBox(title);
    if (!grid)
        grid = new QGridLayout;
    box->setLayout(grid);
    const bool zq33n = sdkIsZq33nV0711();
    const int startMaximum = micEffectVersion() ? 2000 : (zq33n ? 9 : 100);
    Value* threshold = addDrcThresholdRow(registry, group, grid, zq33n ? 0 : 1, QString(), nullptr);
    Value* start = addIntValueRow(registry, group, 4, 10, 1, startMaximum, QObject::tr("start time"),
                                  QStringLiteral("ms"), grid);
    Value* release = addIntValueRow(registry, group, 4, 100, 1, releaseMaximum, QObject::tr("release time"),
                                    QStringLiteral("ms"), grid, nullptr, !zq33n);
    values.insert(values.end(), {start, release, threshold, fixedWord(registry, group, kFixedQ15One)});
    return box;
}

QGroupBox* buildCompressorBandBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                                  std::vector<Value*>& values)
{
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    DoubleValueView* t1View = nullptr;
    DoubleValueView* t2View = nullptr;
    IntValueView* r1View = nullptr;
    IntValueView* r2View = nullptr;
    DoubleValue* t1 = addDrcThresholdRow(registry, group, grid, 1, QObject::tr("Threshold %1").arg(1), &t1View);
    Value* r1 = addIntValueRow(registry, group, 4, 100, 100, 1000, QObject::tr("compress ratio %1").arg(1),
                               QString(), grid, &r1View);
    DoubleValue* t2 = addDrcThresholdRow(registry, group, grid, 1, QObject::tr("Threshold %1").arg(2), &t2View);
    Value* r2 = addIntValueRow(registry, group, 4, 100, 100, 1000, QObject::tr("compress ratio %1").arg(2),
                               QString(), grid, &r2View);
    Value* start = addIntValueRow(registry, group, 4, 10, 1, 100, QObject::tr("start time"), QStringLiteral("ms"),
                                  grid);
    Value* release = addIntValueRow(registry, group, 4, 100, 1, 5000, QObject::tr("release time"),
                                    QStringLiteral("ms"), grid);
    guardOrder(t1View, t2, true, false, kThresholdOrder);
    guardOrder(t2View, t1, false, false, kThresholdOrder);
    guardOrder(r1View, asInt(r2), true, false, kRatioOrder);
    guardOrder(r2View, asInt(r1), false, false, kRatioOrder);
    values.insert(values.end(), {start, release, t1, t2, fixedWord(registry, group, kFixedQ15One),
                                 fixedWord(registry, group, kFixedHundred), r1, r2});
    return box;
}

std::vector<Value*> addLimiterTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs)
{
    std::vector<Value*> list;
    QGroupBox* box = buildLimiterBandBox(registry, group, QString(), list, 1500);
    QVBoxLayout* layout = nullptr;
    QWidget* page = tabPage(group, list, &layout);
    layout->addWidget(box);
    layout->addStretch();
    tabs->addTab(page, QObject::tr("Limiter"));
    return list;
}

std::vector<Value*> addCompressorTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs)
{
    std::vector<Value*> list;
    QGroupBox* box = buildCompressorBandBox(registry, group, QObject::tr("Compressor"), list);
    QVBoxLayout* layout = nullptr;
    QWidget* page = tabPage(group, list, &layout);
    layout->addWidget(box);
    layout->addStretch();
    tabs->addTab(page, QObject::tr("Compressor"));
    return list;
}

std::vector<Value*> addMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs)
{
    std::vector<Value*> list;
    // The check box is the list's first byte but sits in the "Whole-Band" box; that
    // box's grid is made first so its value comes first.
    auto* wholeGrid = new QGridLayout;
    list.push_back(addCheckBoxRow(registry, group, 1, 0, QObject::tr("enable whole-band limiter"), wholeGrid));
    auto* crossoverBox = new QGroupBox;
    auto* crossoverGrid = new QGridLayout(crossoverBox);
    const Crossovers c = addCrossoverRows(registry, group, crossoverGrid, "middle-high crossover point", 2);
    list.insert(list.end(), {c.low, c.high, c.divider});
    std::vector<QGroupBox*> boxes{crossoverBox};
    for (const char* band : {QT_TRANSLATE_NOOP("QObject", "Low Frequence"), QT_TRANSLATE_NOOP("QObject", "Mid Frequence"),
                             QT_TRANSLATE_NOOP("QObject", "High Frequence")})
        boxes.push_back(buildLimiterBandBox(registry, group, QObject::tr(band), list, 5000));
    boxes.push_back(buildLimiterBandBox(registry, group, QObject::tr("Whole-Band"), list, 1500, wholeGrid));
    QVBoxLayout* layout = nullptr;
    QWidget* page = tabPage(group, list, &layout);
    for (QGroupBox* b : boxes)
        layout->addWidget(b);
    layout->addStretch();
    tabs->addTab(page, QObject::tr("MultiBand Limiter"));
    return list;
}

std::vector<Value*> addMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs)
{
    std::vector<Value*> list;
    auto* crossoverBox = new QGroupBox;
    auto* crossoverGrid = new QGridLayout(crossoverBox);
    Value* stage = addComboBoxRow(registry, group, 1, 3, {QStringLiteral("3"), QStringLiteral("2")}, {3, 2},
                                  QObject::tr("Compressor Stage"), crossoverGrid, QString());
    stage->setId(4);
    const Crossovers c = addCrossoverRows(registry, group, crossoverGrid, "mid-high crossover point", 3);
    list.insert(list.end(), {stage, c.low, c.high, c.divider});
    std::vector<QGroupBox*> boxes{crossoverBox};
    for (const char* band : {QT_TRANSLATE_NOOP("QObject", "Low Frequence"), QT_TRANSLATE_NOOP("QObject", "Mid Frequence"),
                             QT_TRANSLATE_NOOP("QObject", "High Frequence")})
        boxes.push_back(buildCompressorBandBox(registry, group, QObject::tr(band), list));
    QPointer<QGroupBox> high = boxes.back();
    // Two stages leave the high band out.
    stage->addListener([high](Value* v) {
        if (high)
            high->setEnabled(asInt(v)->value() != 2);
    });
    QVBoxLayout* layout = nullptr;
    QWidget* page = tabPage(group, list, &layout);
    for (QGroupBox* b : boxes)
        layout->addWidget(b);
    layout->addStretch();
    tabs->addTab(page, QObject::tr("Multiband Compressor"));
    return list;
}
