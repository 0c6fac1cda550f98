// Local audio: what one device callback and one caller write cost. The callback
// must copy samples only (no allocation, no lock) to keep up with 512 frames per
// 11.6 ms at 44.1 kHz.
#include "atk/AudioDeviceIO.h"
#include "atk/SampleRing.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Makes setRunning callable from outside, so a benchmark can start an end itself and then call
// onDeviceBuffer in the place of the audio device, on its own thread.
class DrivenEnd : public atk::AudioDeviceIO
{
public:
    using AudioDeviceIO::AudioDeviceIO;
    using AudioDeviceIO::setRunning;
};

constexpr int kFrames = atk::AudioDeviceIO::kFramesPerBuffer;

void BM_PlaybackCallback(benchmark::State& state)
{
    const int channels = int(state.range(0));
    DrivenEnd end(false, channels);
    end.setRunning(true);
    std::vector<int16_t> block(size_t(kFrames * channels), 123);
    std::vector<int16_t> device(block.size());
    for (auto _ : state) {
        // write counts in bytes while the vectors count samples, hence the factor 2. The callback
        // below takes out one block of the same size, so blocks do not pile up from one iteration
        // to the next.
        if (end.write(block.data(), int(block.size() * 2)) != int(block.size() * 2)) {
            state.SkipWithError("ring refused a block it has room for");
            break;
        }
        end.onDeviceBuffer(nullptr, device.data(), kFrames);
        benchmark::DoNotOptimize(device.data());
    }
    // device starts as zeros, so 123 can only have come through the callback.
    if (device.front() != 123)
        state.SkipWithError("the callback did not deliver the written samples");
    // Items are frames, not samples, so the rates for one, two and three channels compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlaybackCallback)->Arg(1)->Arg(2)->Arg(3);

void BM_CaptureCallbackIntoFullRing(benchmark::State& state)
{
    DrivenEnd end(true, 2);
    end.setRunning(true);
    std::vector<int16_t> device(size_t(kFrames * 2), 7);
    // Loaded before timing starts; nothing reads during the timed loop, so it measures capture
    // with no reader keeping up.
    for (int i = 0; i < end.ringSize() / int(device.size()); ++i)
        end.onDeviceBuffer(device.data(), nullptr, kFrames);
    for (auto _ : state)
        end.onDeviceBuffer(device.data(), nullptr, kFrames);
    std::vector<int16_t> out(device.size());
    if (end.read(out.data(), int(out.size() * 2)) != int(out.size() * 2) || out.front() != 7)
        state.SkipWithError("full ring lost its content");
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CaptureCallbackIntoFullRing);

} // namespace

BENCHMARK_MAIN();
