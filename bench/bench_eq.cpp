// Recomputing an EQ curve: for 10 points the sections at all nine rates,
// each block's response on the chart grid and the summed dB curve.
// `bench_eq --dump` prints the 48 kHz sections, the grid and the curve as JSON
// for bench_eq_scipy.py, which times scipy.signal.sosfreqz on the same data.
#include "eq/EQDefaults.h"
#include "eq/EQPlotCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Ten default points with type, gain and q overwritten, so the set mixes two shelves with eight
// peaking filters and both boosts and cuts. The tables hold ten entries, which the count passed to
// makeDefaultEQPoints must not exceed.
std::vector<EQPointParams> benchPoints()
{
    std::vector<EQPointParams> points = makeDefaultEQPoints(10, false);
    const float gains[10] = {3, -2, 4.5f, -6, 1, 2.5f, -3, 6, -1.5f, 2};
    const uint32_t types[10] = {EQLowShelf, EQPeaking, EQPeaking, EQPeaking, EQPeaking,
                                EQPeaking, EQPeaking, EQPeaking, EQHighShelfQ, EQPeaking};
    for (size_t k = 0; k < points.size(); ++k) {
        points[k].type = types[k];
        points[k].gain = gains[k];
        // Only the EQLowShelf point gets 1.0; the EQHighShelfQ point takes 1.4 like the peaking
        // ones.
        points[k].q = types[k] == EQLowShelf ? 1.0f : 1.4f;
    }
    points[9].freq = 16000;  // inside the chip's 0.45 * 48 kHz limit
    return points;
}

// Built on the first call and kept until exit. Callers fetch it before their timed loops, so
// making the grid is not part of any figure.
const std::vector<float>& grid()
{
    static const std::vector<float> g = makeEQPlotFrequencies();
    return g;
}

void BM_EqRecomputeAllPoints(benchmark::State& state)
{
    const std::vector<EQPointParams> points = benchPoints();
    const std::vector<float>& g = grid();
    auto core = EQPlotCore::create(3, g.data(), int(g.size()), points.data(), int(points.size()));
    std::vector<float> curve(g.size());
    for (auto _ : state) {
        // All ten points are updated before the curve is summed once, unlike the drag below, which
        // asks for the curve with its single update.
        for (int k = 0; k < int(points.size()); ++k)
            core->updatePoint(nullptr, &points[size_t(k)], k);
        core->sumCurve(curve.data());
        benchmark::DoNotOptimize(curve.data());
        // Together with DoNotOptimize this makes the compiler treat the curve's contents as used,
        // so the sum cannot be dropped as dead work.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EqRecomputeAllPoints)->Unit(benchmark::kMicrosecond);

void BM_EqNewCoreAndCurve(benchmark::State& state)
{
    const std::vector<EQPointParams> points = benchPoints();
    const std::vector<float>& g = grid();
    std::vector<float> curve(g.size());
    for (auto _ : state) {
        // The core is made and destroyed inside the loop, so its set-up and release count towards
        // the time. No updatePoint is needed before sumCurve, as create already receives the
        // points.
        auto core = EQPlotCore::create(3, g.data(), int(g.size()), points.data(), int(points.size()));
        core->sumCurve(curve.data());
        benchmark::DoNotOptimize(curve.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EqNewCoreAndCurve)->Unit(benchmark::kMicrosecond);

// A drag on the chart: one point recomputed, the cached blocks re-summed.
void BM_EqDragOnePoint(benchmark::State& state)
{
    std::vector<EQPointParams> points = benchPoints();
    const std::vector<float>& g = grid();
    auto core = EQPlotCore::create(3, g.data(), int(g.size()), points.data(), int(points.size()));
    std::vector<float> curve(g.size());
    float f = 900;
    for (auto _ : state) {
        points[4].freq = f;
        // Steps 900, 901 and so on up to 1100, then returns to 900, so each iteration brings a
        // frequency different from the one before.
        f = f < 1100 ? f + 1 : 900;
        core->updatePoint(curve.data(), &points[4], 4);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_EqDragOnePoint)->Unit(benchmark::kMicrosecond);

// Writes one JSON object to standard output, built from the same points and grid as the benchmarks
// so that both sides work on equal data.
int dump()
{
    const std::vector<EQPointParams> points = benchPoints();
    const std::vector<float>& g = grid();
    auto core = EQPlotCore::create(3, g.data(), int(g.size()), points.data(), int(points.size()));
    std::vector<float> curve(g.size());
    core->sumCurve(curve.data());
    std::printf("{\"sections\": [");
    for (int b = 0; b < core->blockCount(); ++b) {
        const float* s = core->section(b, kEQDisplayRateIndex);
        // Nine significant digits are enough to read a float back exactly. The separator is empty
        // for the first entry only, which avoids a trailing comma.
        std::printf("%s[%.9g, %.9g, %.9g, %.9g, %.9g]", b ? ", " : "", s[0], s[1], s[2], s[3], s[4]);
    }
    std::printf("],\n\"grid\": [");
    for (size_t i = 0; i < g.size(); ++i)
        std::printf("%s%.9g", i ? ", " : "", g[i]);
    std::printf("],\n\"curve\": [");
    for (size_t i = 0; i < curve.size(); ++i)
        std::printf("%s%.9g", i ? ", " : "", curve[i]);
    std::printf("]}\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before the benchmark library sees the arguments, since it would report --dump as
    // unrecognised and the program would return 1. It counts only as the first argument.
    if (argc > 1 && std::strcmp(argv[1], "--dump") == 0)
        return dump();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
