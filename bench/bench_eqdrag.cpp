// A left drag on one point of a 10-point EQ chart: 1000 mouse-move events, each
// running the point model's update, the core's section and curve update and the
// chart's repaint into an offscreen 1200 x 600 image. Target: median below 2 ms
// and no event above 16 ms. The same 1000 moves with no chart (model and curve
// maths only) give the ratio of the whole to the maths. Counters: chart_ (event and
// repaint), move_ (the event alone), maths_ (no chart).
#include "eq/CurveView.h"
#include "eq/EQDefaults.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointView.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kMoves = 1000;
constexpr int kWidth = 1200;
constexpr int kHeight = 600;

// Made by main before any benchmark runs and gone before the statics: a static
// application outlives Qt's own caches at exit.
QApplication& app()
{
    return *static_cast<QApplication*>(QApplication::instance());
}

std::vector<EQPointParams> tenPoints()
{
    std::vector<EQPointParams> points = makeDefaultEQPoints(10, false);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].gain = float(int(i % 5) - 2) * 2.0f;
    return points;
}

// Offsets (pixels) from the handle's start: a wandering path inside the plot.
QPointF pathAt(int i)
{
    const double t = double(i) / kMoves;
    return QPointF(300.0 * std::sin(6.28318 * t), 120.0 * std::sin(4 * 6.28318 * t));
}

// The frequency and gain the chart would map each offset to, for the maths-only run.
std::vector<QPointF> valuesOfPath(QtCharts::QChart* chart, QPointF start)
{
    std::vector<QPointF> values;
    for (int i = 0; i < kMoves; ++i)
        values.push_back(chart->mapToValue(chart->mapFromScene(start + pathAt(i))));
    return values;
}

void send(QGraphicsItem* item, QEvent::Type type, QPointF scenePos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setPos(item->mapFromScene(scenePos));
    event.setButton(button);
    event.setButtons(held);
    item->scene()->sendEvent(item, &event);
}

struct Stats
{
    double medianMs = 0;
    double maxMs = 0;
    double meanMs = 0;
};

Stats statsOf(std::vector<double> ms)
{
    Stats s;
    std::sort(ms.begin(), ms.end());
    s.medianMs = ms[ms.size() / 2];
    s.maxMs = ms.back();
    double sum = 0;
    for (double v : ms)
        sum += v;
    s.meanMs = sum / double(ms.size());
    return s;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct ChartRun
{
    ChartRun()
    {
        view.setPoints(tenPoints(), 7);
        view.setEQVersion(eqVersionForFormat(7));
        view.resize(kWidth, kHeight);
        view.setActive(true);
        view.show();
        QApplication::processEvents();
        view.relayout();
    }
    QApplication& application = app(); // before any widget
    CurveView view;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

// One drag of kMoves events through the chart; per-event times in ms (moveMs: the
// event alone, before the repaint).
std::vector<double> dragThroughChart(ChartRun& run, QPointF* start, bool* moved, std::vector<double>* moveMs)
{
    EQPointView* handle = run.view.pointViews()[4];
    const EQPointParams before = run.view.points()[4];
    *start = handle->centreInScene();
    send(handle, QEvent::GraphicsSceneMousePress, *start, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> ms;
    ms.reserve(kMoves);
    for (int i = 0; i < kMoves; ++i) {
        const auto t0 = Clock::now();
        send(handle, QEvent::GraphicsSceneMouseMove, *start + pathAt(i), Qt::NoButton, Qt::LeftButton);
        moveMs->push_back(msSince(t0));
        QPainter painter(&run.image);
        run.view.render(&painter);
        painter.end();
        ms.push_back(msSince(t0));
    }
    send(handle, QEvent::GraphicsSceneMouseRelease, *start + pathAt(kMoves - 1), Qt::LeftButton, Qt::NoButton);
    *moved = run.view.points()[4].freq != before.freq || run.view.points()[4].gain != before.gain;
    return ms;
}

// The same moves on models and a core alone.
std::vector<double> dragMathsOnly(const std::vector<QPointF>& values, float* checksum)
{
    std::vector<EQPointParams> points = tenPoints();
    const std::vector<float> freqs = makeEQPlotFrequencies();
    std::vector<float> dB(freqs.size());
    auto core = EQPlotCore::create(eqVersionForFormat(7), freqs.data(), int(freqs.size()), points.data(),
                                   int(points.size()));
    core->updateSectionCounts(points.data());
    std::vector<std::unique_ptr<EQPointModel>> models;
    for (size_t i = 0; i < points.size(); ++i)
        models.push_back(std::make_unique<EQPointModel>(int(i), points[i], points.data(), 7));
    EQPointModel& m = *models[4];
    std::vector<double> ms;
    ms.reserve(values.size());
    for (const QPointF& v : values) {
        const auto t0 = Clock::now();
        m.setCenterFreq(v.x());
        m.setGain(v.y());
        core->updateSectionCounts(points.data());
        core->updatePoint(dB.data(), &points[4], 4);
        ms.push_back(msSince(t0));
    }
    *checksum = dB[2000];
    return ms;
}

void setCounters(benchmark::State& state, const char* prefix, const Stats& s)
{
    state.counters[std::string(prefix) + "median_ms"] = s.medianMs;
    state.counters[std::string(prefix) + "max_ms"] = s.maxMs;
    state.counters[std::string(prefix) + "mean_ms"] = s.meanMs;
}

void BM_EqDragChart(benchmark::State& state)
{
    ChartRun run;
    Stats chart;
    Stats maths;
    Stats move;
    for (auto _ : state) {
        QPointF start;
        bool moved = false;
        std::vector<double> moveMs;
        chart = statsOf(dragThroughChart(run, &start, &moved, &moveMs));
        move = statsOf(moveMs);
        if (!moved) {
            state.SkipWithError("the drag did not move the point");
            return;
        }
        float checksum = 0;
        maths = statsOf(dragMathsOnly(valuesOfPath(run.view.chartItem(), start), &checksum));
        benchmark::DoNotOptimize(checksum);
        // The chart shows what the core computed.
        if (run.view.curveSeries() == nullptr) {
            state.SkipWithError("no curve");
            return;
        }
    }
    setCounters(state, "move_", move);
    setCounters(state, "chart_", chart);
    setCounters(state, "maths_", maths);
    state.counters["ratio_median"] = chart.medianMs / std::max(maths.medianMs, 1e-9);
    state.counters["ratio_mean"] = chart.meanMs / std::max(maths.meanMs, 1e-9);
    state.counters["target_met"] = chart.medianMs < 2.0 && chart.maxMs <= 16.0 ? 1 : 0;
}
BENCHMARK(BM_EqDragChart)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
