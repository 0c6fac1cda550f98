// A mode graph of 300 nodes and 600 connections through both stored forms: the JSON
// dump and load, and the configuration file's graph block written and read; and a
// block of the largest nodes, read at two sizes.
#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "values/ModeContext.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPairs = 150; // a 3-way split and a 3-input mixer each

std::unique_ptr<AudioToolkitGraphViewContext> makeContext()
{
    return std::make_unique<AudioToolkitGraphViewContext>(std::make_shared<ModeContext>(1, QStringLiteral("bench")));
}

// Split → mixer on all three ports, mixer → the next pair's split, the last mixer back
// to the first split: 4 connections per pair.
void buildGraph(AudioToolkitGraphViewContext& c)
{
    std::vector<AtkNodeItem*> splits, mixers;
    for (int i = 0; i < kPairs; ++i) {
        for (int kind : {26, 37}) {
            AtkNodeItem* item = c.createNodeItem(kind, 0, nullptr, nullptr);
            const int x = (i % 10) * 250 + (kind == 37 ? 120 : 0), y = (i / 10) * 150;
            item->setPos(x, y);
            item->setUnscaledPos(x, y);
            item->setTitle(QStringLiteral("node %1").arg(i));
            c.scene()->addItem(item);
            (kind == 26 ? splits : mixers).push_back(item);
        }
    }
    for (int i = 0; i < kPairs; ++i) {
        for (int p = 0; p < 3; ++p)
            c.scene()->connectPorts(splits[size_t(i)], p, mixers[size_t(i)], 2 - p);
        c.scene()->connectPorts(mixers[size_t(i)], 0, splits[size_t((i + 1) % kPairs)], 0);
    }
}

// What follows a load in the application before the next one: the event loop lets the
// scene polish the new items (timed: the user waits for it), and the view's first paint
// builds the scene's index (not timed: drawing is not loading), which the next load's
// removal of the old items then has to keep up to date.
void settle(benchmark::State& state, AudioToolkitScene* scene)
{
    QCoreApplication::sendPostedEvents();
    state.PauseTiming();
    benchmark::DoNotOptimize(scene->items(QPointF(-1, -1)).size());
    state.ResumeTiming();
}

// A fresh, empty context; making it and dropping the last one is not measured.
void renewUntimed(benchmark::State& state, std::unique_ptr<AudioToolkitGraphViewContext>& target)
{
    state.PauseTiming();
    target.reset();
    target = makeContext();
    state.ResumeTiming();
}

int connectionCount(const AudioToolkitGraphViewContext& c)
{
    int n = 0;
    for (const auto& node : c.graph()->nodes())
        for (int p = 0; p < node->outputCount(); ++p)
            n += node->outputConnection(p).connected();
    return n;
}

bool isWhole(const AudioToolkitGraphViewContext& c)
{
    return c.graph()->nodes().size() == size_t(2 * kPairs) && connectionCount(c) == 4 * kPairs;
}

void BM_GraphJsonDumpLoad(benchmark::State& state)
{
    auto source = makeContext();
    buildGraph(*source);
    auto target = makeContext();
    for (auto _ : state) {
        const QByteArray json = QJsonDocument(source->dumpGraph()).toJson(QJsonDocument::Indented);
        if (!target->loadGraph(QJsonDocument::fromJson(json))) {
            state.SkipWithError("the dumped graph did not load");
            break;
        }
        settle(state, target->scene());
    }
    if (!isWhole(*target))
        state.SkipWithError("the loaded graph is not the dumped one");
}
BENCHMARK(BM_GraphJsonDumpLoad)->Unit(benchmark::kMillisecond);

void BM_GraphBlockWriteRead(benchmark::State& state)
{
    auto source = makeContext();
    buildGraph(*source);
    std::unique_ptr<AudioToolkitGraphViewContext> target;
    for (auto _ : state) {
        renewUntimed(state, target);
        QByteArray block;
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        int pos = 4;
        if (!source->writeGraphBlock(&buffer)
            || !target->readGraphBlock(reinterpret_cast<const unsigned char*>(block.constData()), &pos,
                                       block.size())) {
            state.SkipWithError("the block did not round-trip");
            break;
        }
    }
    if (!target || !isWhole(*target))
        state.SkipWithError("the read graph is not the written one");
}
BENCHMARK(BM_GraphBlockWriteRead)->Unit(benchmark::kMillisecond);

// The parts on their own: what the stored forms cost beyond making 300 nodes.
void BM_GraphJsonDump(benchmark::State& state)
{
    auto source = makeContext();
    buildGraph(*source);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(source->dumpGraph()).toJson(QJsonDocument::Indented));
}
BENCHMARK(BM_GraphJsonDump)->Unit(benchmark::kMillisecond);

void BM_GraphBlockWrite(benchmark::State& state)
{
    auto source = makeContext();
    buildGraph(*source);
    for (auto _ : state) {
        QByteArray block;
        if (!source->graphBlock(&block)) {
            state.SkipWithError("the block was refused");
            break;
        }
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_GraphBlockWrite)->Unit(benchmark::kMillisecond);

void BM_GraphMakeNodes(benchmark::State& state)
{
    std::unique_ptr<AudioToolkitGraphViewContext> target;
    for (auto _ : state) {
        renewUntimed(state, target);
        for (int i = 0; i < kPairs; ++i)
            for (int kind : {26, 37})
                target->scene()->addItem(target->createNodeItem(kind, 0, nullptr, nullptr));
    }
}
BENCHMARK(BM_GraphMakeNodes)->Unit(benchmark::kMillisecond);

// Two-byte varint, also for values below 128.
QByteArray varint2(int v)
{
    return QByteArray(1, char(0x80 | (v & 0x7F))).append(char((v >> 7) & 0xFF));
}

// The body of a graph block of a chain of n EQ nodes of 32 segments: the largest nodes
// a block holds, some 4,000 of them in 64 KiB. Time and memory per node must not grow
// with n.
QByteArray eqNodesBody(int n)
{
    QByteArray body = varint2(n);
    for (int i = 0; i < n; ++i) {
        const int x = 10 + i % 500;
        const char node[] = {0, 0, 3, char(x & 0xFF), char(x >> 8), 20, 0, 1, 32};
        body.append(node, int(sizeof node));
    }
    body += varint2(n - 1);
    for (int i = 0; i + 1 < n; ++i)
        body += varint2(i) + varint2(0) + varint2(i + 1) + varint2(0);
    return body;
}

void BM_GraphBlockReadEqNodes(benchmark::State& state)
{
    // The smoke run only checks that the read works.
    const int n = qEnvironmentVariableIsSet("SONARK_BENCH_SMOKE") ? 2 : int(state.range(0));
    const QByteArray body = eqNodesBody(n);
    std::unique_ptr<AudioToolkitGraphViewContext> target;
    for (auto _ : state) {
        renewUntimed(state, target);
        int pos = 0;
        if (!target->readGraphBlock(reinterpret_cast<const unsigned char*>(body.constData()), &pos, body.size())
            || target->graph()->nodes().size() != size_t(n)) {
            state.SkipWithError("the block was refused");
            break;
        }
        settle(state, target->scene());
    }
}
BENCHMARK(BM_GraphBlockReadEqNodes)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The graph code's per-node debug lines would be most of what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
