#include "effects/drc/WdrcSubPanels.h"

#include "effects/EffectRows.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"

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
constexpr int kPlotSize = 400;        // px
constexpr int kPlotBoxMaxHeight = 450; // px
constexpr double kPlotRange = 140;    // dB

int scaled(int px)
{
    return int(px * uiScaleFactor());
}

IntValue* asInt(Value* v)
{
    return static_cast<IntValue*>(v);
}

DoubleValue* asDouble(Value* v)
{
    return static_cast<DoubleValue*>(v);
}

// rms time matters only for the RMS detector.
void applyDetectRule(IntValue* detect, IntValue* rms)
{
    if (!detect || !rms || !rms->view() || !rms->view()->widget())
        return;
    rms->view()->widget()->setEnabled(detect->value() != 0);
}

void addDetectRule(IntValue* detect, IntValue* rms)
{
    applyDetectRule(detect, rms);
    detect->addListener([detect, rms](Value*) { applyDetectRule(detect, rms); });
}

IntValue* timeRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, const char* caption, int bytes,
                  int def, int minimum, int maximum)
{
    return asInt(addIntValueRow(registry, group, bytes, def, minimum, maximum, QObject::tr(caption),
                                QStringLiteral("ms"), grid));
}

IntValue* comboRow(ValueRegistry* registry, ValueGroup* group, QGridLayout* grid, const QString& caption, int def,
                   const QStringList& texts, const std::vector<int>& codes)
{
    return asInt(addComboBoxRow(registry, group, 1, def, texts, codes, caption, grid, QString()));
}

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

QSplitter* buildWdrcCurveBox(ValueRegistry* registry, ValueGroup* group, const QString&, std::vector<Value*>& values,
                             WdrcCurveSlots& parts)
{
    auto* settings = new QGroupBox;
    auto* grid = new QGridLayout(settings);
    parts.attackTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "attack time"), 2, 100, 1, 30000);
    parts.releaseTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "release time"), 2, 200, 1, 1500);
    parts.rmsTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "rms_time"), 1, 25, 5, 25);
    parts.inputGain = asDouble(addDoubleValueRow(registry, group, 4, 0.0, -50.0, 50.0, 0.1, 1,
                                                 QObject::tr("input gain"), QStringLiteral("dB"), grid));
    parts.outputGain = asDouble(addDoubleValueRow(registry, group, 4, 0.0, -50.0, 50.0, 0.1, 1,
                                                  QObject::tr("output gain"), QStringLiteral("dB"), grid));
    parts.detectMode = comboRow(registry, group, grid, QObject::tr("detect mode"), 0,
                                {QObject::tr("PEAK"), QObject::tr("RMS")}, {0, 1});
    parts.precision = comboRow(registry, group, grid, QString(), 1,
                               {QObject::tr("Precision+"), QObject::tr("Precision")}, {0, 1});
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0);
    addDetectRule(parts.detectMode, parts.rmsTime);

    auto* editor = new ui::WdrcConfigView(0, 140, 0, 140, 5, 15);
    editor->setMaximumHeight(scaled(kEditorMaxHeight));
    // The value reads the points through a holder that outlives the editor's page.
    auto holder = std::make_shared<WdrcEditorPoints>(editor);
    PointsVectorValue* points = createPointsVectorValue(registry, holder.get());
    points->appendTo(group, 0);
    points->addListener([holder](Value*) {});
    editor->setActive(true);
    WdrcEditorPoints* raw = holder.get();
    editor->changeCallbacks.push_back([group, points, raw] {
        raw->remember();
        group->onValueChanged(points);
    });
    parts.editor = editor;
    parts.points = raw;

    values.insert(values.end(), {parts.attackTime, parts.releaseTime, parts.rmsTime, parts.inputGain,
                                 parts.outputGain, parts.detectMode, parts.precision, points});
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(editor);
    splitter->addWidget(settings);
    splitter->setSizes({scaled(kEditorWidth), scaled(kSettingsWidth)});
    return splitter;
}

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
    plot->graph(0)->setData(xs, ys, true);
    plot->replot();
}

QGroupBox* buildTwoPointWdrcBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                                std::vector<Value*>& values, ChannelWdrcSlots& parts)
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
        auto* value = asDouble(addDoubleValueRow(registry, group, 4, row.defaultValue, row.minimum, row.maximum,
                                                 row.step, row.decimals, QObject::tr(row.caption),
                                                 QString::fromUtf8(row.unit), boxGrids[row.box], &view));
        twoPointSlot(parts, row.recordIndex) = value;
        if (row.recordIndex == 3)
            tkSmallView = view;
        if (row.recordIndex == 5)
            tkView = view;
        values.push_back(value);
    }

    QPointer<QGroupBox> parent = box;
    const auto refuse = [parent] {
        Prompt::instance().warning(parent, QObject::tr("invalid input"),
                                   QObject::tr("%1 should not larger than %2").arg(QObject::tr("TK'"), QObject::tr("TK")));
    };
    DoubleValue* tkSmall = parts.tkSmall;
    DoubleValue* tk = parts.tk;
    tkSmallView->setValidator([tk, refuse](double proposed) {
        if (proposed > tk->value()) {
            refuse();
            return false;
        }
        return true;
    });
    tkView->setValidator([tkSmall, refuse](double proposed) {
        if (proposed < tkSmall->value()) {
            refuse();
            return false;
        }
        return true;
    });

    QPointer<QCustomPlot> guardedPlot = plot;
    const ChannelWdrcSlots copy = parts;
    for (int i = 0; i < 6; ++i) {
        twoPointSlot(parts, i)->addListener([guardedPlot, copy](Value*) { redrawTwoPointCurve(guardedPlot, copy); });
    }
    redrawTwoPointCurve(plot, parts);
    return box;
}

QGroupBox* buildChannelWdrcBox(ValueRegistry* registry, ValueGroup* group, const QString& title,
                               std::vector<Value*>& values, ChannelWdrcSlots& parts)
{
    QGroupBox* twoPoint = buildTwoPointWdrcBox(registry, group, title, values, parts);
    auto* settings = new QGroupBox;
    auto* grid = new QGridLayout(settings);
    parts.attackTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "attack time"), 2, 2, 1, 1500);
    parts.releaseTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "release time"), 2, 200, 1, 1500);
    parts.rmsTime = timeRow(registry, group, grid, QT_TRANSLATE_NOOP("QObject", "rms_time"), 1, 25, 5, 25);
    parts.detectMode = comboRow(registry, group, grid, QString(), 0, {QObject::tr("PEAK"), QObject::tr("RMS")}, {0, 1});
    parts.curveMode = comboRow(registry, group, grid, QString(), 0,
                               {QObject::tr("PERPOINT"), QObject::tr("TWOPOINT")}, {0, 1});
    parts.detectMode->setId(6);
    parts.curveMode->setId(5);
    addDetectRule(parts.detectMode, parts.rmsTime);
    values.insert(values.end(),
                  {parts.attackTime, parts.releaseTime, parts.rmsTime, parts.detectMode, parts.curveMode});

    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(settings);
    layout->addWidget(twoPoint);
    layout->addStretch();
    return box;
}

std::vector<Value*> addWdrcTab(WdrcCurveSlots& parts, ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs)
{
    std::vector<Value*> list;
    QSplitter* box = buildWdrcCurveBox(registry, group, QStringLiteral("WDRC"), list, parts);
    tabs->addTab(pageWithReset(group, list, box), QStringLiteral("WDRC"));
    return list;
}

MultiBandWdrcTab addMultiBandWdrcTab(ValueRegistry* registry, ValueGroup* group, QTabWidget* tabs,
                                     const QStringList& bandNames)
{
    MultiBandWdrcTab tab;
    auto* crossoverBox = new QGroupBox;
    auto* grid = new QGridLayout(crossoverBox);
    tab.crossover = addIntValueRow(registry, group, 4, 20, 20, 8000, QObject::tr("low-middle crossover point"),
                                   QStringLiteral("Hz"), grid);
    tab.dividerOrder = addComboBoxRow(registry, group, 4, 2, {QStringLiteral("2"), QStringLiteral("4")}, {2, 4},
                                      QObject::tr("Divider Order"), grid, QString());
    tab.dividerOrder->setId(2);
    tab.values = {tab.crossover, tab.dividerOrder};
    auto* inner = new QTabWidget;
    for (const QString& name : bandNames) {
        WdrcCurveSlots parts;
        std::vector<Value*> bandValues;
        QSplitter* box = buildWdrcCurveBox(registry, group, QStringLiteral("WDRC"), bandValues, parts);
        inner->addTab(pageWithReset(group, bandValues, box), name);
        tab.bands.push_back(parts);
        tab.values.insert(tab.values.end(), bandValues.begin(), bandValues.end());
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    addEqChannelResetButton(group, tab.values, layout);
    layout->addWidget(crossoverBox);
    layout->addWidget(inner);
    layout->addStretch();
    tabs->addTab(page, QObject::tr("Multiband WDRC"));
    return tab;
}
