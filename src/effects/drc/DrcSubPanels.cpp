/*
 * Makes the values of the limiter and compressor tabs and, apart from them, the widgets that edit
 * them. The create functions append values to the group and fill two lists: rows, the values with
 * a row on the tab, which can be held from a reset, and image, the values in the order that the
 * codec's layouts index. The add functions register a lazy tab whose page is built from a copy of
 * the value struct when it is needed. Values must therefore exist before their tab is added, and
 * the registry and group must live until the page is made.
 */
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
#include "widgets/LazyTabWidget.h"

#include <QGridLayout>
#include <QPointer>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Both the lower end of the editable range and the value taken for a level that has no finite dB.
constexpr double kThresholdMinimum = -60.0; // dB
constexpr double kThresholdMaximum = 0.0;   // dB
// 1.0 in Q15, which is 2 to the power of 15.
constexpr int kFixedQ15One = 32768;
constexpr int kFixedHundred = 100;

// An unchecked cast, usable only where the value is known to be an IntValue, as in the stage
// listener.
IntValue* asInt(Value* v)
{
    return static_cast<IntValue*>(v);
}

// A four-byte constant that goes into the group and the image but not into rows, so no row on the
// tab edits it.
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
    // The partner is read at each edit, not when the guard is set, so the limit moves with it.
    // With the partner at 600, a lower value of 601 is refused and 599 passes; 600 itself passes
    // only when strict is false.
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
    // Added first, so the button sits above the boxes that the caller adds through layoutOut.
    addEqChannelResetButton(group, list, layout);
    *layoutOut = layout;
    return page;
}

QWidget* boxesPage(ValueGroup* group, const DrcTabValues& tab, const std::vector<QGroupBox*>& boxes)
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = tabPage(group, tab.image, &layout);
    for (QGroupBox* b : boxes)
        layout->addWidget(b);
    // The stretch takes up the spare height, which keeps the boxes together at the top.
    layout->addStretch();
    return page;
}

QString bandTitle(int band)
{
    // Bands are numbered from low to high; index 2 takes the default branch.
    switch (band) {
    case 0:
        return QObject::tr("Low Frequence");
    case 1:
        return QObject::tr("Mid Frequence");
    default:
        return QObject::tr("High Frequence");
    }
}

// A row's value appended to the group and listed as a row of the tab.
IntValue* rowInt(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, int byteSize, int defaultValue,
                 bool isSigned = false)
{
    // Only rows is filled here. The caller adds the value to image itself, since that order
    // differs from the order of creation.
    IntValue* v = createRowIntValue(registry, group, byteSize, defaultValue, isSigned);
    if (v)
        tab.rows.push_back(v);
    return v;
}

DoubleValue* thresholdRow(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab)
{
    DoubleValue* v = createDrcThresholdValue(registry, group);
    if (v)
        tab.rows.push_back(v);
    return v;
}

constexpr int kLowCrossoverMinimum = 20;   // Hz
constexpr int kLowCrossoverMaximum = 600;  // Hz
constexpr int kHighCrossoverMaximum = 20000; // Hz
constexpr int kRatioMinimum = 100;
constexpr int kRatioMaximum = 1000;
constexpr int kCompressorStartMaximum = 100;   // ms
constexpr int kCompressorReleaseMaximum = 5000; // ms

// Makes the crossover points and the divider order, four bytes each, and appends them to image in
// that order. dividerId is 2 for the multiband limiter and 3 for the multiband compressor, which
// keeps the two apart in one group, where the type has id 1 and the compressor stage 4.
CrossoverValues createCrossoverValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, int dividerId)
{
    CrossoverValues c;
    c.low = rowInt(registry, group, tab, 4, 20);
    c.high = rowInt(registry, group, tab, 4, 1000);
    c.divider = rowInt(registry, group, tab, 4, 2);
    if (c.divider)
        c.divider->setId(dividerId);
    tab.image.insert(tab.image.end(), {c.low, c.high, c.divider});
    return c;
}

// The ranges overlap, 20 to 600 Hz for the low point and 0 to 20000 Hz for the high one, so the
// ranges alone do not keep the order.
void placeCrossoverRows(ValueRegistry* registry, const CrossoverValues& c, QGridLayout* grid,
                        const QString& highCaption)
{
    IntValueView* lowView = nullptr;
    IntValueView* highView = nullptr;
    placeIntValueRow(registry, c.low, kLowCrossoverMinimum, kLowCrossoverMaximum,
                     QObject::tr("low-middle crossover point"), QStringLiteral("Hz"), grid, &lowView);
    placeIntValueRow(registry, c.high, 0, kHighCrossoverMaximum, highCaption, QStringLiteral("Hz"), grid, &highView);
    placeComboBoxRow(registry, c.divider, {QStringLiteral("2"), QStringLiteral("4")}, {2, 4},
                     QObject::tr("Divider Order"), grid, QString());
    // Each view is guarded against the other's value, since an edit of either could break the
    // order. With the high point at 500, the low one can go up to 499.
    guardOrder(lowView, c.high, true, true, kCrossoverOrder);
    guardOrder(highView, c.low, false, true, kCrossoverOrder);
}

} // namespace

// False without a model, in which case the general form and limits apply.
bool sdkIsZq33nV0711()
{
    GlobalModel* model = effectModel();
    return model && model->sdkIsZq33nV0711();
}

// Also false without a model. It affects the types that can be chosen for group 0x2101 and the
// longest start time of a limiter band.
bool micEffectVersion()
{
    GlobalModel* model = effectModel();
    return model && model->micEffectVersion();
}

int drcThresholdFromQ15(const char* data, int length, int offset, double& out)
{
    double dB = 0;
    const int n = q15ToDb(data, length, offset, dB);
    // A level of zero has a logarithm of minus infinity, which a row cannot show, so any
    // non-finite result becomes -60 dB. When nothing was read, out keeps its value and the caller
    // learns of it from the returned count.
    if (n > 0)
        out = std::isfinite(dB) ? dB : kThresholdMinimum;
    return n;
}


// The adjustable values only, without the two fixed words of the image. holdClosedRows uses this
// to hold the high band by itself.
std::vector<Value*> CompressorBandValues::rows() const
{
    return {threshold1, ratio1, threshold2, ratio2, start, release};
}

// A threshold is edited in dB but stored as a four-byte Q15 factor, where 0 dB corresponds to 1.0.
// The two codec functions have to stay inverse to each other, apart from the -60 dB floor applied
// on reading.
DoubleValue* createDrcThresholdValue(ValueRegistry* registry, ValueGroup* group)
{
    DoubleValue* value = createRowDoubleValue(registry, group, 4, 0.0, kThresholdMinimum, kThresholdMaximum);
    if (value)
        value->setCodec(dbToQ15, drcThresholdFromQ15);
    return value;
}

void placeDrcThresholdRow(ValueRegistry* registry, DoubleValue* value, QGridLayout* grid, int decimals,
                          QString caption, DoubleValueView** view)
{
    // One decimal in steps of 0.1 is the fallback: only 0 and 2 are told apart, and any other
    // number of decimals ends up here.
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
    placeDoubleValueRow(registry, value, kThresholdMinimum, kThresholdMaximum, step, shown, caption,
                        QStringLiteral("dB"), grid, view);
}

// Makes the value and places its row in one go, for pages that do not create their values
// beforehand. Returns null, and places no row, when the value could not be made.
DoubleValue* addDrcThresholdRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, int decimals,
                                QString caption, DoubleValueView** view)
{
    DoubleValue* value = createDrcThresholdValue(registry, group);
    if (value)
        placeDrcThresholdRow(registry, value, grid, decimals, caption, view);
    return value;
}

// Makes the values of one limiter band and settles its limits now, so that a page built later
// needs only the band struct. The caller gives the longest release time: 1500 ms for a whole-band
// limiter, 5000 ms for the bands of the multiband one.
LimiterBandValues createLimiterBandValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab,
                                          int releaseMaximum)
{
    LimiterBandValues band;
    const bool zq33n = sdkIsZq33nV0711();
    band.thresholdDecimals = zq33n ? 0 : 1;
    band.startMaximum = micEffectVersion() ? 2000 : (zq33n ? 9 : 100);
    band.releaseMaximum = releaseMaximum;
    // Only the row is hidden: the release value is still made and keeps its place in image, so the
    // positions after it do not shift.
    band.releaseShown = !zq33n;
    band.threshold = thresholdRow(registry, group, tab);
    band.start = rowInt(registry, group, tab, 4, 10);
    band.release = rowInt(registry, group, tab, 4, 100);
    // Four entries per band: start, release, threshold and the fixed word. The threshold is made
    // first but comes third here, and layouts pick values by position, so this order must not
    // follow the rows.
    tab.image.insert(tab.image.end(),
                     {band.start, band.release, band.threshold, fixedWord(registry, group, kFixedQ15One)});
    return band;
}

QGroupBox* buildLimiterBandBox(ValueRegistry* registry, const LimiterBandValues& band, const QString& title,
                               QGridLayout* grid)
{
    auto* box = new QGroupBox(title);
    // A caller may pass a grid that already has rows, as the multiband limiter does for its check
    // box; the box then takes that grid over, so it must not belong to another widget.
    if (!grid)
        grid = new QGridLayout;
    box->setLayout(grid);
    placeDrcThresholdRow(registry, band.threshold, grid, band.thresholdDecimals, QString(), nullptr);
    placeIntValueRow(registry, band.start, 1, band.startMaximum, QObject::tr("start time"), QStringLiteral("ms"),
                     grid);
    placeIntValueRow(registry, band.release, 1, band.releaseMaximum, QObject::tr("release time"),
                     QStringLiteral("ms"), grid, nullptr, band.releaseShown);
    return box;
}

// Makes the values of one compressor band. Rows alternate threshold and ratio, as the box shows
// them, while image groups the times, the thresholds, the fixed words and the ratios.
CompressorBandValues createCompressorBandValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab)
{
    CompressorBandValues band;
    band.threshold1 = thresholdRow(registry, group, tab);
    band.ratio1 = rowInt(registry, group, tab, 4, 100);
    band.threshold2 = thresholdRow(registry, group, tab);
    band.ratio2 = rowInt(registry, group, tab, 4, 100);
    band.start = rowInt(registry, group, tab, 4, 10);
    band.release = rowInt(registry, group, tab, 4, 100);
    // Eight entries per band. The first ratio is second among the rows but has position 6 here,
    // counted from 0, after the fixed words at 4 and 5.
    tab.image.insert(tab.image.end(),
                     {band.start, band.release, band.threshold1, band.threshold2,
                      fixedWord(registry, group, kFixedQ15One), fixedWord(registry, group, kFixedHundred), band.ratio1,
                      band.ratio2});
    return band;
}

QGroupBox* buildCompressorBandBox(ValueRegistry* registry, const CompressorBandValues& band, const QString& title)
{
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    DoubleValueView* t1View = nullptr;
    DoubleValueView* t2View = nullptr;
    IntValueView* r1View = nullptr;
    IntValueView* r2View = nullptr;
    placeDrcThresholdRow(registry, band.threshold1, grid, 1, QObject::tr("Threshold %1").arg(1), &t1View);
    placeIntValueRow(registry, band.ratio1, kRatioMinimum, kRatioMaximum, QObject::tr("compress ratio %1").arg(1),
                     QString(), grid, &r1View);
    placeDrcThresholdRow(registry, band.threshold2, grid, 1, QObject::tr("Threshold %1").arg(2), &t2View);
    placeIntValueRow(registry, band.ratio2, kRatioMinimum, kRatioMaximum, QObject::tr("compress ratio %1").arg(2),
                     QString(), grid, &r2View);
    placeIntValueRow(registry, band.start, 1, kCompressorStartMaximum, QObject::tr("start time"),
                     QStringLiteral("ms"), grid);
    placeIntValueRow(registry, band.release, 1, kCompressorReleaseMaximum, QObject::tr("release time"),
                     QStringLiteral("ms"), grid);
    // Equality is allowed because both thresholds start at 0 dB and both ratios at 100. From there
    // threshold 2 cannot be lowered to -10 dB until threshold 1 is at or below that, and ratio 1
    // cannot be raised before ratio 2.
    guardOrder(t1View, band.threshold2, true, false, kThresholdOrder);
    guardOrder(t2View, band.threshold1, false, false, kThresholdOrder);
    guardOrder(r1View, band.ratio2, true, false, kRatioOrder);
    guardOrder(r2View, band.ratio1, false, false, kRatioOrder);
    return box;
}

LimiterTab createLimiterTab(ValueRegistry* registry, ValueGroup* group)
{
    LimiterTab tab;
    tab.band = createLimiterBandValues(registry, group, tab.values, 1500);
    return tab;
}

void addLimiterTab(ValueRegistry* registry, ValueGroup* group, const LimiterTab& tab, LazyTabWidget* tabs)
{
    // The lambda copies the tab struct, which holds pointers to the values, so the page edits the
    // same values although the caller's struct may be gone by then.
    tabs->addLazyTab(QObject::tr("Limiter"), [registry, group, tab] {
        return boxesPage(group, tab.values, {buildLimiterBandBox(registry, tab.band, QString())});
    });
}

CompressorTab createCompressorTab(ValueRegistry* registry, ValueGroup* group)
{
    CompressorTab tab;
    tab.band = createCompressorBandValues(registry, group, tab.values);
    return tab;
}

void addCompressorTab(ValueRegistry* registry, ValueGroup* group, const CompressorTab& tab, LazyTabWidget* tabs)
{
    tabs->addLazyTab(QObject::tr("Compressor"), [registry, group, tab] {
        return boxesPage(group, tab.values, {buildCompressorBandBox(registry, tab.band, QObject::tr("Compressor"))});
    });
}

// Makes the values in the order that image needs. With three bands the list has 20 entries: the
// check box at 0, the crossovers at 1 to 3, the bands from 4 in steps of four and the whole band
// at 16 to 19. A value added in between would shift every later position.
MultiBandLimiterTab createMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group)
{
    MultiBandLimiterTab tab;
    // The check box is the list's first byte, though it sits in the "Whole-Band" box.
    tab.wholeBandOn = rowInt(registry, group, tab.values, 1, 0);
    tab.values.image.push_back(tab.wholeBandOn);
    tab.crossovers = createCrossoverValues(registry, group, tab.values, 2);
    for (LimiterBandValues& band : tab.bands)
        band = createLimiterBandValues(registry, group, tab.values, 5000);
    tab.wholeBand = createLimiterBandValues(registry, group, tab.values, 1500);
    return tab;
}

namespace {

// Builds the page from the crossover box, one box per band and the whole-band box, in that order
// from the top.
QWidget* buildMultiBandLimiterPage(ValueRegistry* registry, ValueGroup* group, const MultiBandLimiterTab& tab)
{
    // Filled before its box exists, so the check box comes above the limiter rows of the whole
    // band. buildLimiterBandBox hands the grid to the box later.
    auto* wholeGrid = new QGridLayout;
    placeCheckBoxRow(registry, tab.wholeBandOn, QObject::tr("enable whole-band limiter"), wholeGrid);
    auto* crossoverBox = new QGroupBox;
    auto* crossoverGrid = new QGridLayout(crossoverBox);
    placeCrossoverRows(registry, tab.crossovers, crossoverGrid, QObject::tr("middle-high crossover point"));
    std::vector<QGroupBox*> boxes{crossoverBox};
    for (int i = 0; i < 3; ++i)
        boxes.push_back(buildLimiterBandBox(registry, tab.bands[i], bandTitle(i)));
    boxes.push_back(buildLimiterBandBox(registry, tab.wholeBand, QObject::tr("Whole-Band"), wholeGrid));
    return boxesPage(group, tab.values, boxes);
}

} // namespace

void addMultiBandLimiterTab(ValueRegistry* registry, ValueGroup* group, const MultiBandLimiterTab& tab,
                            LazyTabWidget* tabs)
{
    tabs->addLazyTab(QObject::tr("MultiBand Limiter"),
                     [registry, group, tab] { return buildMultiBandLimiterPage(registry, group, tab); });
}

MultiBandCompressorTab createMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group)
{
    MultiBandCompressorTab tab;
    // One byte, starting at three stages.
    tab.stage = rowInt(registry, group, tab.values, 1, 3);
    if (tab.stage)
        tab.stage->setId(4);
    tab.values.image.push_back(tab.stage);
    tab.crossovers = createCrossoverValues(registry, group, tab.values, 3);
    // Each band adds eight entries after the stage and the three crossover values, so band i
    // starts at 4 + 8 * i and the high band takes 20 to 27.
    for (CompressorBandValues& band : tab.bands)
        band = createCompressorBandValues(registry, group, tab.values);
    return tab;
}

namespace {

// Builds the page and ties the high band's box to the stage. This covers only the widgets;
// holdClosedRows applies the same rule to what a reset passes by.
QWidget* buildMultiBandCompressorPage(ValueRegistry* registry, ValueGroup* group, const MultiBandCompressorTab& tab)
{
    auto* crossoverBox = new QGroupBox;
    auto* crossoverGrid = new QGridLayout(crossoverBox);
    placeComboBoxRow(registry, tab.stage, {QStringLiteral("3"), QStringLiteral("2")}, {3, 2},
                     QObject::tr("Compressor Stage"), crossoverGrid, QString());
    placeCrossoverRows(registry, tab.crossovers, crossoverGrid, QObject::tr("mid-high crossover point"));
    std::vector<QGroupBox*> boxes{crossoverBox};
    for (int i = 0; i < 3; ++i)
        boxes.push_back(buildCompressorBandBox(registry, tab.bands[i], bandTitle(i)));
    // The last box added is the high band's, so this must come straight after the loop. The
    // listener sits on the value, which can outlive the page, and the QPointer turns null once the
    // box is destroyed.
    QPointer<QGroupBox> high = boxes.back();
    // Two stages leave the high band out.
    const auto showStage = [high](IntValue* stage) {
        if (high)
            high->setEnabled(stage->value() != 2);
    };
    // Called once by hand, since the listener hears only later changes and the stage may already
    // be 2 when the page is made.
    showStage(tab.stage);
    tab.stage->addListener([showStage](Value* v) { showStage(asInt(v)); });
    return boxesPage(group, tab.values, boxes);
}

} // namespace

// The page, and with it the stage listener, is made only when the tab is first needed; until then
// a change of stage affects only the marks for a reset.
void addMultiBandCompressorTab(ValueRegistry* registry, ValueGroup* group, const MultiBandCompressorTab& tab,
                               LazyTabWidget* tabs)
{
    tabs->addLazyTab(QObject::tr("Multiband Compressor"),
                     [registry, group, tab] { return buildMultiBandCompressorPage(registry, group, tab); });
}
