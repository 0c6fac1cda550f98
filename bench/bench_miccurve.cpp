// The microphone curve of a default scan: 512 taps fitted to 32768 samples, then the
// 200-point magnitude. `bench_miccurve --dump DIR` writes the input (stimulus then
// recording, int16 little-endian) and our taps for bench_miccurve_scipy.py, which times
// scipy.linalg.solve_toeplitz with numpy's correlation on the same input.
#include "record/MicCurve.h"
#include "values/AudioLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <string>
#include <vector>

namespace {

constexpr int kScanSamples = 32768;
constexpr int kEchoes = 5;
constexpr int kDelays[kEchoes] = {0, 3, 17, 120, 511};
constexpr double kGains[kEchoes] = {0.4, -0.25, 0.15, 0.05, 0.02};

struct Input
{
    std::vector<int16_t> stimulus;
    std::vector<int16_t> recording;
};

// The stimulus through a few echoes, plus a little independent noise.
const Input& input()
{
    static const Input in = [] {
        Input i;
        i.stimulus.resize(kScanSamples);
        seedNoise(kMicCurveSeed);
        fillNoise(kMicCurveNoiseAmplitude, i.stimulus.data(), kScanSamples);
        i.recording.resize(kScanSamples);
        uint32_t state = 99;
        for (int b = 0; b < kScanSamples; ++b) {
            double v = 0;
            for (int e = 0; e < kEchoes; ++e)
                if (b >= kDelays[e])
                    v += kGains[e] * i.stimulus[size_t(b - kDelays[e])];
            state = state * 1664525u + 1013904223u;
            v += double(int16_t(state >> 16)) / 64.0;
            i.recording[size_t(b)] = int16_t(std::lround(v));
        }
        return i;
    }();
    return in;
}

bool tapsLookRight(const std::vector<double>& h)
{
    return h.size() == size_t(kMicCurveTaps) && std::abs(h[0] - 0.4) < 0.01 && std::abs(h[17] - 0.15) < 0.01;
}

// A fresh fit: correlations, normal matrix, Cholesky, solve.
void BM_MicFitTapsCold(benchmark::State& state)
{
    const Input& in = input();
    std::vector<double> h;
    for (auto _ : state) {
        if (!firLeastSquares(in.stimulus.data(), in.recording.data(), kMicCurveTaps, kScanSamples, h)) {
            state.SkipWithError("fit failed");
            return;
        }
        benchmark::DoNotOptimize(h.data());
    }
    if (!tapsLookRight(h))
        state.SkipWithError("wrong taps");
}
BENCHMARK(BM_MicFitTapsCold)->Unit(benchmark::kMillisecond);

// The whole curve as the view computes the first scan of a session.
void BM_MicCurveCold(benchmark::State& state)
{
    const Input& in = input();
    std::vector<float> freqs(kMicCurvePoints), levels(kMicCurvePoints);
    for (auto _ : state) {
        if (!computeMicCurve(in.stimulus.data(), in.recording.data(), freqs.data(), levels.data(), kScanSamples,
                             kMicCurveTaps, kMicCurvePoints, 48000)) {
            state.SkipWithError("curve failed");
            return;
        }
        benchmark::DoNotOptimize(levels.data());
    }
    // The echoes' own response at the last grid point.
    const double omega = 2 * M_PI * freqs.back() / 48000;
    std::complex<double> sum = 0;
    for (int e = 0; e < kEchoes; ++e)
        sum += kGains[e] * std::polar(1.0, omega * kDelays[e]);
    // (the added noise moves it by some hundredths of a dB)
    if (std::abs(levels.back() - 20 * std::log10(std::abs(sum))) > 0.2)
        state.SkipWithError(("wrong level at the top of the grid: " + std::to_string(levels.back()) + " dB, expected " + std::to_string(20 * std::log10(std::abs(sum)))).c_str());
}
BENCHMARK(BM_MicCurveCold)->Unit(benchmark::kMillisecond);

// Every later scan of the same length: the factorised matrix is kept.
void BM_MicCurveSameStimulus(benchmark::State& state)
{
    const Input& in = input();
    std::vector<float> freqs(kMicCurvePoints), levels(kMicCurvePoints);
    MicCurveFitter fitter;
    fitter.curve(in.stimulus.data(), in.recording.data(), freqs.data(), levels.data(), kScanSamples, kMicCurveTaps,
                 kMicCurvePoints, 48000);
    for (auto _ : state) {
        if (!fitter.curve(in.stimulus.data(), in.recording.data(), freqs.data(), levels.data(), kScanSamples,
                          kMicCurveTaps, kMicCurvePoints, 48000)
            || !fitter.lastFitReused()) {
            state.SkipWithError("curve failed or refactorised");
            return;
        }
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(BM_MicCurveSameStimulus)->Unit(benchmark::kMillisecond);

int dump(const std::string& dir)
{
    const Input& in = input();
    std::vector<double> h;
    if (!firLeastSquares(in.stimulus.data(), in.recording.data(), kMicCurveTaps, kScanSamples, h))
        return 1;
    FILE* raw = std::fopen((dir + "/input.raw").c_str(), "wb");
    if (!raw)
        return 1;
    bool ok = true;
    for (const std::vector<int16_t>* v : {&in.stimulus, &in.recording})
        for (int16_t x : *v) {
            const unsigned char b[2] = {uint8_t(uint16_t(x) & 0xFF), uint8_t(uint16_t(x) >> 8)};
            ok = ok && std::fwrite(b, 1, 2, raw) == 2;
        }
    ok = std::fclose(raw) == 0 && ok;
    FILE* taps = std::fopen((dir + "/taps.txt").c_str(), "w");
    if (!taps)
        return 1;
    for (double v : h)
        ok = ok && std::fprintf(taps, "%.17g\n", v) > 0;
    ok = std::fclose(taps) == 0 && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
