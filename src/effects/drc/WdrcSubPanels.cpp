/*
 * Makes the values of the WDRC tabs and, later, the widgets over them. The create functions run
 * first: they fill the slots and record each value in the tab's row and image lists. The add
 * functions only register a callback holding copies of those lists and slots, and the page is
 * built from them when its tab is first shown. Since values outlive pages, curve points sit in a
 * holder shared with their value, and listeners that touch widgets check that these still exist.
 */
#include "effects/drc/WdrcSubPanels.h"

#include "effects/EffectRows.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "eq/wdrc/WdrcCurveRules.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"
#include "widgets/LazyTabWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <memory>

namespace {

constexpr int kEditorMaxHeight = 600; // px, before scaling
constexpr int kEditorWidth = 500;     // px
constexpr int kSettingsWidth = 200;   // px
// The plot's sizes are used as they are, while the editor's and the settings' go through scaled().
constexpr int kPlotSize = 400;        // px
constexpr int kPlotBoxMaxHeight = 450; // px
// Equal to kWdrcMaxInput, the input of the curve's last corner, so the line ends at the right edge
// of the plot.
constexpr double kPlotRange = 140;    // dB
// The curve editor's axes (dB), its handles and ticks.
constexpr int kCurveMinimum = 0;
constexpr int kCurveMaximum = 140;
constexpr int kCurveHandles = 5;
constexpr int kCurveTicks = 15;
// The curve box allows a far longer attack than the channel box; both limits fit the u16 the
// blocks store.
constexpr int kCurveAttackMaximum = 30000; // ms
constexpr int kChannelAttackMaximum = 1500; // ms
constexpr int kReleaseMaximum = 1500;      // ms
constexpr int kRmsMinimum = 5;             // ms
constexpr int kRmsMaximum = 25;            // ms
// Bounds both the value and its row, so the widget cannot offer a gain that the value's own range
// excludes.
constexpr double kGainLimit = 50.0;        // dB, either way
constexpr int kCrossoverMinimum = 20;      // Hz
constexpr int kCrossoverMaximum = 8000;    // Hz

int scaled(int px)
{
    return int(px * uiScaleFactor());
}

// rms time matters only for the RMS detector.
void applyDetectRule(IntValue* detect, IntValue* rms)
{
    // Values exist before their widgets, so there may be no view yet; the rule is then skipped
    // until it is applied again.
    if (!detect || !rms || !rms->view() || !rms->view()->widget())
        return;
    rms->view()->widget()->setEnabled(detect->value() != 0);
}

// Applies the rule once for the state the page opens with, then on each change of the detector.
// The listener holds the values and looks the widget up each time, so it keeps no widget pointer
// of its own.
void addDetectRule(IntValue* detect, IntValue* rms)
{
    applyDetectRule(detect, rms);
    detect->addListener([detect, rms](Value*) { applyDetectRule(detect, rms); });
}

// Records the value in the row list only. The image order can differ, so the callers fill that
// list themselves.
IntValue* rowInt(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, int byteSize, int defaultValue)
{
    IntValue* v = createRowIntValue(registry, group, byteSize, defaultValue, false);
    if (v)
        tab.rows.push_back(v);
    return v;
}

// The range belongs to the value here, unlike in rowInt, and is what a gain read from a block is
// later checked against.
DoubleValue* rowDouble(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, double defaultValue,
                       double minimum, double maximum)
{
    DoubleValue* v = createRowDoubleValue(registry, group, 4, defaultValue, minimum, maximum);
    if (v)
        tab.rows.push_back(v);
    return v;
}

// The range is set with the row because rowInt gives the value none.
void timeRow(ValueRegistry* registry, IntValue* value, QGridLayout* grid, const QString& caption, int minimum,
             int maximum)
{
    placeIntValueRow(registry, value, minimum, maximum, caption, QStringLiteral("ms"), grid);
}

// The stored number is the position in texts, 0 or 1, so there must be exactly two texts and
// swapping them changes what a choice stores.
void comboRow(ValueRegistry* registry, IntValue* value, QGridLayout* grid, const QString& caption,
              const QStringList& texts)
{
    placeComboBoxRow(registry, value, texts, {0, 1}, caption, grid, QString());
}

// The list sets the scope of the reset button: a single band's values or a whole tab's. The page
// has no parent yet; the tab widget that receives it takes it over.
QWidget* pageWithReset(ValueGroup* group, const std::vector<Value*>& list, QWidget* content)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    addEqChannelResetButton(group, list, layout);
    layout->addWidget(content);
    layout->addStretch();
    return page;
}

} // namespace

void createWdrcCurveValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, WdrcCurveSlots& parts)
{
    // This is the order of the rows, not of the bytes in the block: rms time is made third but is
    // written behind the gains and the point count.
    parts.attackTime = rowInt(registry, group, tab, 2, 100);
    parts.releaseTime = rowInt(registry, group, tab, 2, 200);
    parts.rmsTime = rowInt(registry, group, tab, 1, 25);
    parts.inputGain = rowDouble(registry, group, tab, 0.0, -kGainLimit, kGainLimit);
    parts.outputGain = rowDouble(registry, group, tab, 0.0, -kGainLimit, kGainLimit);
    parts.detectMode = rowInt(registry, group, tab, 1, 0);
    parts.precision = rowInt(registry, group, tab, 1, 1);
    // The value reads the points through a holder that outlives the editor's page.
    auto holder = std::make_shared<WdrcEditorPoints>(
        ui::wdrc::initialPoints(kCurveMinimum, kCurveMaximum, kCurveMinimum, kCurveMaximum));
    // The value gets a bare pointer and does not own the holder.
    PointsVectorValue* points = createPointsVectorValue(registry, holder.get());
    points->appendTo(group, 0);
    // The listener does nothing when called; its capture keeps the holder alive as long as the
    // value keeps its listeners. Without it the holder would be destroyed when this function
    // returns, leaving the value and parts.points dangling.
    points->addListener([holder](Value*) {});
    parts.pointsValue = points;
    parts.points = holder.get();
    // The points come last and are in the image only, not in the rows, because the editor shows
    // them rather than a row of widgets.
    tab.image.insert(tab.image.end(), {parts.attackTime, parts.releaseTime, parts.rmsTime, parts.inputGain,
                                       parts.outputGain, parts.detectMode, parts.precision, points});
}

// Needs slots filled by createWdrcCurveValues, as it uses them unchecked. The result has no
// parent; the caller places it.
QSplitter* buildWdrcCurveBox(ValueRegistry* registry, ValueGroup* group, const WdrcCurveSlots& parts)
{
    auto* settings = new QGroupBox;
    auto* grid = new QGridLayout(settings);
    timeRow(registry, parts.attackTime, grid, QObject::tr("attack time"), 1, kCurveAttackMaximum);
    timeRow(registry, parts.releaseTime, grid, QObject::tr("release time"), 1, kReleaseMaximum);
    timeRow(registry, parts.rmsTime, grid, QObject::tr("rms_time"), kRmsMinimum, kRmsMaximum);
    placeDoubleValueRow(registry, parts.inputGain, -kGainLimit, kGainLimit, 0.1, 1, QObject::tr("input gain"),
                        QStringLiteral("dB"), grid);
    placeDoubleValueRow(registry, parts.outputGain, -kGainLimit, kGainLimit, 0.1, 1, QObject::tr("output gain"),
                        QStringLiteral("dB"), grid);
    comboRow(registry, parts.detectMode, grid, QObject::tr("detect mode"), {QObject::tr("PEAK"), QObject::tr("RMS")});
    comboRow(registry, parts.precision, grid, QString(), {QObject::tr("Precision+"), QObject::tr("Precision")});
    // Takes the free height below the rows. It must be added after them, as rowCount() gives the
    // first row not yet in use.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0);
    // Comes after the rows are placed, because the rule reaches the rms widget through the value's
    // view.
    addDetectRule(parts.detectMode, parts.rmsTime);

    auto* editor = new ui::WdrcConfigView(kCurveMinimum, kCurveMaximum, kCurveMinimum, kCurveMaximum, kCurveHandles,
                                          kCurveTicks);
    editor->setMaximumHeight(scaled(kEditorMaxHeight));
    editor->setActive(true);
    WdrcEditorPoints* holder = parts.points;
    Value* points = parts.pointsValue;
    // Attached before the callback is added, so handing the held points to a new editor is not
    // reported to the group as a change by the user.
    holder->attach(editor);
    // An edit happens in the editor and not through the value, so the group has to be told. The
    // holder takes the points first: they are then up to date for whoever reacts, and they survive
    // the editor when the page goes.
    editor->changeCallbacks.push_back([group, points, holder] {
        holder->remember();
        group->onValueChanged(points);
    });

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(editor);
    splitter->addWidget(settings);
    splitter->setSizes({scaled(kEditorWidth), scaled(kSettingsWidth)});
    return splitter;
}

// Works the whole curve out again from the six values, as one number can move several corners or
// remove some.
void redrawTwoPointCurve(QCustomPlot* plot, const ChannelWdrcSlots& parts)
{
    if (!plot || plot->graphCount() == 0)
        return;
    QVector<double> xs;
    QVector<double> ys;
    for (const QPointF& p : twoPointWdrcCurve(parts)) {
        xs << p.x();
        ys << p.y();
    }
    // The last argument says the inputs are already in ascending order. This holds while TK' is
    // not above TK, the rule the two validators in the box enforce, and because repeated inputs
    // have been dropped.
    plot->graph(0)->setData(xs, ys, true);
    plot->replot();
}

void createChannelWdrcValues(ValueRegistry* registry, ValueGroup* group, DrcTabValues& tab, ChannelWdrcSlots& parts)
{
    // One table gives the default and range here, the widgets' limits in the box and the clamping
    // of a record, so the three agree. The slot is found by record index, since rows and record
    // are ordered differently.
    for (const TwoPointRow& row : twoPointRows()) {
        DoubleValue* value = rowDouble(registry, group, tab, row.defaultValue, row.minimum, row.maximum);
        twoPointSlot(parts, row.recordIndex) = value;
        tab.image.push_back(value);
    }
    parts.attackTime = rowInt(registry, group, tab, 2, 2);
    parts.releaseTime = rowInt(registry, group, tab, 2, 200);
    parts.rmsTime = rowInt(registry, group, tab, 1, 25);
    parts.detectMode = rowInt(registry, group, tab, 1, 0);
    parts.curveMode = rowInt(registry, group, tab, 1, 0);
    // These ids are set by hand and run against the order of creation, so they cannot be derived
    // from a value's position in the lists.
    parts.detectMode->setId(6);
    parts.curveMode->setId(5);
    tab.image.insert(tab.image.end(),
                     {parts.attackTime, parts.releaseTime, parts.rmsTime, parts.detectMode, parts.curveMode});
}

namespace {

QGroupBox* buildTwoPointWdrcBox(ValueRegistry* registry, const ChannelWdrcSlots& parts, const QString& title)
{
    auto* box = new QGroupBox(title);
    auto* outer = new QHBoxLayout(box);
    auto* plotBox = new QGroupBox;
    auto* paramBox = new QGroupBox;
    plotBox->setMaximumHeight(kPlotBoxMaxHeight);
    paramBox->setMaximumHeight(kPlotBoxMaxHeight);
    outer->addWidget(plotBox);
    outer->addWidget(paramBox);

    auto* plot = new QCustomPlot;
    plot->setObjectName(QStringLiteral("twoPointPlot"));
    plot->setFixedSize(kPlotSize, kPlotSize);
    plot->xAxis->setLabel(QObject::tr("input (dB)"));
    plot->yAxis->setLabel(QObject::tr("output (dB)"));
    plot->xAxis->setRange(0, kPlotRange);
    plot->yAxis->setRange(0, kPlotRange);
    QCPGraph* graph = plot->addGraph();
    graph->setPen(QPen(QColor(255, 0, 0), 3));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
    (new QVBoxLayout(plotBox))->addWidget(plot);

    auto* paramLayout = new QVBoxLayout(paramBox);
    auto* grid = new QGridLayout;
    paramLayout->addLayout(grid);
    paramLayout->addStretch();
    // The main grid exists from the start; the other two are made when the first row that names
    // them comes up, so the table's order decides where each sub-box appears. The first title is
    // therefore not used.
    QGridLayout* boxGrids[3] = {grid, nullptr, nullptr};
    const char* boxTitles[3] = {"", QT_TRANSLATE_NOOP("QObject", "small sound range params"),
                                QT_TRANSLATE_NOOP("QObject", "large sound range params")};
    DoubleValueView* tkSmallView = nullptr;
    DoubleValueView* tkView = nullptr;
    for (const TwoPointRow& row : twoPointRows()) {
        if (!boxGrids[row.box]) {
            auto* sub = new QGroupBox(QObject::tr(boxTitles[row.box]));
            boxGrids[row.box] = new QGridLayout(sub);
            grid->addWidget(sub, grid->rowCount(), 0, 1, 3);
        }
        DoubleValueView* view = nullptr;
        placeDoubleValueRow(registry, twoPointSlot(parts, row.recordIndex), row.minimum, row.maximum, row.step,
                            row.decimals, QObject::tr(row.caption), QString::fromUtf8(row.unit), boxGrids[row.box],
                            &view);
        // Numbers 3 and 5 of the record are TK' and TK, the two rows whose values limit each
        // other.
        if (row.recordIndex == 3)
            tkSmallView = view;
        if (row.recordIndex == 5)
            tkView = view;
    }

    QPointer<QGroupBox> parent = box;
    // Both validators show the same message, as they guard the same rule from either side. The
    // guarded pointer gives the warning no parent if the box has gone.
    const auto refuse = [parent] {
        Prompt::instance().warning(parent, QObject::tr("invalid input"),
                                   QObject::tr("%1 should not larger than %2").arg(QObject::tr("TK'"), QObject::tr("TK")));
    };
    DoubleValue* tkSmall = parts.tkSmall;
    DoubleValue* tk = parts.tk;
    // Reads TK at the moment of the edit, not when the page was built. With TK at 40, a TK' of 45
    // is refused with a warning and 40 is accepted, as equal values are allowed.
    tkSmallView->setValidator([tk, refuse](double proposed) {
        if (proposed > tk->value()) {
            refuse();
            return false;
        }
        return true;
    });
    // The opposite side of the rule: with TK' at 50, lowering TK to 45 is refused. It is needed
    // because the two ranges overlap from 40 to 60.
    tkView->setValidator([tkSmall, refuse](double proposed) {
        if (proposed < tkSmall->value()) {
            refuse();
            return false;
        }
        return true;
    });

    // The listeners stay on the values after the page is gone; the guarded pointer is then null
    // and the redraw returns at once. The slots are captured as a copy because parts is a
    // reference that may not last that long.
    QPointer<QCustomPlot> guardedPlot = plot;
    const ChannelWdrcSlots copy = parts;
    for (int i = 0; i < 6; ++i) {
        twoPointSlot(parts, i)->addListener([guardedPlot, copy](Value*) { redrawTwoPointCurve(guardedPlot, copy); });
    }
    // The listeners wait for a change, so the first curve has to be drawn here.
    redrawTwoPointCurve(plot, parts);
    return box;
}

} // namespace

// The two-point box is built first but placed below the settings. As in the curve box, the detect
// rule is added once the rms row has its widget.
QGroupBox* buildChannelWdrcBox(ValueRegistry* registry, const ChannelWdrcSlots& parts, const QString& title)
{
    QGroupBox* twoPoint = buildTwoPointWdrcBox(registry, parts, title);
    auto* settings = new QGroupBox;
    auto* grid = new QGridLayout(settings);
    timeRow(registry, parts.attackTime, grid, QObject::tr("attack time"), 1, kChannelAttackMaximum);
    timeRow(registry, parts.releaseTime, grid, QObject::tr("release time"), 1, kReleaseMaximum);
    timeRow(registry, parts.rmsTime, grid, QObject::tr("rms_time"), kRmsMinimum, kRmsMaximum);
    comboRow(registry, parts.detectMode, grid, QString(), {QObject::tr("PEAK"), QObject::tr("RMS")});
    comboRow(registry, parts.curveMode, grid, QString(), {QObject::tr("PERPOINT"), QObject::tr("TWOPOINT")});
    addDetectRule(parts.detectMode, parts.rmsTime);

    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(settings);
    layout->addWidget(twoPoint);
    layout->addStretch();
    return box;
}

// Fills parts for the caller and returns the lists; addWdrcTab needs both.
DrcTabValues createWdrcTab(ValueRegistry* registry, ValueGroup* group, WdrcCurveSlots& parts)
{
    DrcTabValues tab;
    createWdrcCurveValues(registry, group, tab, parts);
    return tab;
}

void addWdrcTab(ValueRegistry* registry, ValueGroup* group, const DrcTabValues& tab, const WdrcCurveSlots& parts,
                LazyTabWidget* tabs)
{
    // The callback runs long after this call, so tab and parts are copied into it. The registry
    // and group are held as plain pointers and must still exist when the tab is first shown.
    tabs->addLazyTab(QStringLiteral("WDRC"), [registry, group, tab, parts] {
        return pageWithReset(group, tab.image, buildWdrcCurveBox(registry, group, parts));
    });
}

MultiBandWdrcTab createMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, int bandCount)
{
    MultiBandWdrcTab tab;
    tab.crossover = rowInt(registry, group, tab.values, 4, 20);
    tab.dividerOrder = rowInt(registry, group, tab.values, 4, 2);
    tab.dividerOrder->setId(2);
    // The shared values open the image, so this assignment has to come before the loop that
    // appends the bands.
    tab.values.image = {tab.crossover, tab.dividerOrder};
    for (int i = 0; i < bandCount; ++i) {
        WdrcCurveSlots parts;
        // Each band gets lists of its own first, so that its image can be kept for its own reset
        // button before being added to the whole. Two bands give 2 + 2 * 8 = 18 image values and 2
        // + 2 * 7 = 16 rows, as the points have no row.
        DrcTabValues band;
        createWdrcCurveValues(registry, group, band, parts);
        tab.bands.push_back(parts);
        tab.bandImages.push_back(band.image);
        tab.values.image.insert(tab.values.image.end(), band.image.begin(), band.image.end());
        tab.values.rows.insert(tab.values.rows.end(), band.rows.begin(), band.rows.end());
    }
    return tab;
}

namespace {

QWidget* buildMultiBandWdrcPage(ValueRegistry* registry, ValueGroup* group, const MultiBandWdrcTab& tab,
                                const QStringList& bandNames)
{
    auto* crossoverBox = new QGroupBox;
    auto* grid = new QGridLayout(crossoverBox);
    placeIntValueRow(registry, tab.crossover, kCrossoverMinimum, kCrossoverMaximum,
                     QObject::tr("low-middle crossover point"), QStringLiteral("Hz"), grid);
    // Stores the order itself, 2 or 4, and not the position in the list as comboRow does.
    placeComboBoxRow(registry, tab.dividerOrder, {QStringLiteral("2"), QStringLiteral("4")}, {2, 4},
                     QObject::tr("Divider Order"), grid, QString());
    auto* inner = new QTabWidget;
    // Stops at the shorter of the two lists: a band without a name gets no page, though its values
    // stay in the image and under the outer reset button.
    for (size_t i = 0; i < tab.bands.size() && int(i) < bandNames.size(); ++i) {
        QSplitter* box = buildWdrcCurveBox(registry, group, tab.bands[i]);
        inner->addTab(pageWithReset(group, tab.bandImages[i], box), bandNames[int(i)]);
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // This button covers the crossover, the divider order and all bands, while the one on each
    // inner page covers that band alone.
    addEqChannelResetButton(group, tab.values.image, layout);
    layout->addWidget(crossoverBox);
    layout->addWidget(inner);
    layout->addStretch();
    return page;
}

} // namespace

void addMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, const MultiBandWdrcTab& tab,
                         const QStringList& bandNames, LazyTabWidget* tabs)
{
    // The names are copied along with the tab, since the inner pages are made when this tab is
    // first shown.
    tabs->addLazyTab(QObject::tr("Multiband WDRC"), [registry, group, tab, bandNames] {
        return buildMultiBandWdrcPage(registry, group, tab, bandNames);
    });
}
