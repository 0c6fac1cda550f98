// Throughput of the incoming-stream splitters: 64 MiB of mixed packets per
// transport, fed in 4 KiB reads as a port would deliver them.

#include "comm/AsyncFrame.h"
#include "comm/AsyncSplitter.h"
#include "comm/BluetoothSplitter.h"
#include "comm/ProxySplitter.h"
#include "comm/SyncFrame.h"
#include "comm/SyncReplyAssembler.h"
#include "platform/ByteWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace {

// A smoke run (SONARK_BENCH_SMOKE set) only checks that the benchmarks still work.
const int kStreamBytes = qEnvironmentVariableIsSet("SONARK_BENCH_SMOKE") ? 1024 * 1024 : 64 * 1024 * 1024;
// Reads end at arbitrary points in a packet, so a splitter has to carry the unfinished tail from
// one append to the next.
constexpr int kReadSize = 4096;

// Small deterministic generator so every run sees the same stream.
struct Lcg
{
    uint32_t state = 12345;
    int next(int bound)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined. From seed 12345 the first
        // state is 3554416254.
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the lowest 8 are dropped. bound must
        // be positive; the result is 0 to bound - 1. The first state gives 13884438, so next(100)
        // returns 38 and pickChannel would choose channel 5.
        return int((state >> 8) % uint32_t(bound));
    }
};

QByteArray data(Lcg& rng, int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = char(rng.next(256));
    return d;
}

// Channel mix of the serial transports: replies, log text, raw streams, pings
// and channels nobody listens to.
int pickChannel(Lcg& rng)
{
    const int r = rng.next(100);
    if (r < 15)
        return 0;
    if (r < 30)
        return 1;
    if (r < 35)
        return 2;
    if (r < 40)
        return 5;
    // The remaining 60 percent spread over channels 16 to 23.
    return 16 + rng.next(8);
}

QByteArray makeStream(const std::function<void(Lcg&, QByteArray&)>& addOne)
{
    QByteArray stream;
    // The loop checks the size before adding, so the last packet may run past kStreamBytes; the
    // spare room avoids a reallocation for that overshoot.
    stream.reserve(kStreamBytes + 70000);
    Lcg rng;
    while (stream.size() < kStreamBytes)
        addOne(rng, stream);
    return stream;
}

const QByteArray& bluetoothStream()
{
    // Built once, on the first call, and kept until exit, so later calls cost nothing.
    static const QByteArray s = makeStream([](Lcg& rng, QByteArray& out) {
        const int channel = pickChannel(rng);
        // The longest payload is 200 + 53 = 253 bytes, which with the two bytes counted below
        // gives 255, the most a one-byte length can hold.
        const QByteArray d = data(rng, channel >= 16 ? 200 + rng.next(54) : 2 + rng.next(60));
        out.append(char(d.size() + 2));
        out.append(char(channel));
        out.append(char(rng.next(256)));
        out.append(d);
    });
    return s;
}

const QByteArray& asyncStream()
{
    static const QByteArray s = makeStream([](Lcg& rng, QByteArray& out) {
        const int channel = pickChannel(rng);
        QByteArray frame;
        AsyncFrame::build(channel, rng.next(256), data(rng, channel >= 16 ? 200 + rng.next(54) : rng.next(60)),
                          &frame);
        // About 2 frames in 100 are damaged, and 3 in 100 follow 1 to 8 stray bytes, so
        // resynchronising is part of what is timed.
        const int r = rng.next(100);
        if (r < 2)
            frame[3] = char(frame[3] ^ 0x55); // damaged CRC
        else if (r < 5)
            out.append(data(rng, 1 + rng.next(8))); // line noise
        out.append(frame);
    });
    return s;
}

const QByteArray& proxyStream()
{
    static const QByteArray s = makeStream([](Lcg& rng, QByteArray& out) {
        const QByteArray d = data(rng, rng.next(1024));
        ByteWriter w(&out);
        // The length counts the following word and the payload but not itself: 4 for an empty
        // payload, at most 1027.
        w.u32(uint32_t(d.size() + 4));
        w.u32(rng.next(10) == 0 ? 3 : 2);
        w.bytes(d);
    });
    return s;
}

const QByteArray& syncStream()
{
    static const QByteArray s = makeStream([](Lcg& rng, QByteArray& out) {
        if (rng.next(20) == 0)
            out.append(data(rng, 1 + rng.next(8)));
        out.append(SyncFrame::buildFrame(6, rng.next(3) == 0 ? QByteArray("OK") : data(rng, 4 + rng.next(250))));
    });
    return s;
}

void report(benchmark::State& state, int64_t bytes, int64_t packets)
{
    // bytes is the total over all iterations, as a rate needs, while packets is the count for one
    // pass.
    state.SetBytesProcessed(bytes);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["packets"] = double(packets);
}

template <typename Splitter>
void runSplitter(benchmark::State& state, const QByteArray& stream)
{
    int64_t bytes = 0;
    int64_t packets = 0;
    for (auto _ : state) {
        // A new splitter per pass keeps bytes left at the end of the stream from leaking into the
        // next one.
        Splitter splitter;
        IncomingPacket packet;
        for (int pos = 0; pos < stream.size(); pos += kReadSize) {
            splitter.append(stream.constData() + pos, std::min(kReadSize, stream.size() - pos));
            SplitResult r;
            // Drained after every read. Results other than Frame keep the loop going but are not
            // counted.
            while ((r = splitter.next(&packet)) != SplitResult::NeedMore)
                packets += r == SplitResult::Frame;
        }
        benchmark::DoNotOptimize(packet.data.size());
        bytes += stream.size();
    }
    report(state, bytes, packets / int64_t(state.iterations()));
}

void BM_BluetoothSplitter(benchmark::State& state)
{
    // The stream is built while evaluating the argument, before the timed loop starts.
    runSplitter<BluetoothSplitter>(state, bluetoothStream());
}

void BM_AsyncSplitter(benchmark::State& state)
{
    runSplitter<AsyncSplitter>(state, asyncStream());
}

void BM_ProxySplitter(benchmark::State& state)
{
    runSplitter<ProxySplitter>(state, proxyStream());
}

void BM_SyncReplyAssembler(benchmark::State& state)
{
    const QByteArray& stream = syncStream();
    int64_t bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        SyncReplyAssembler assembler;
        QByteArray frame;
        for (int pos = 0; pos < stream.size(); pos += kReadSize) {
            SyncReplyAssembler::State s =
                assembler.append(stream.constData() + pos, std::min(kReadSize, stream.size() - pos));
            while (s != SyncReplyAssembler::State::NeedMore) {
                // The frame is taken before consumeFrame() moves on; that call's result tells
                // whether another one is ready.
                frame = assembler.frame();
                ++frames;
                s = assembler.consumeFrame();
            }
        }
        benchmark::DoNotOptimize(frame.size());
        bytes += stream.size();
    }
    report(state, bytes, frames / int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_BluetoothSplitter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AsyncSplitter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProxySplitter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyncReplyAssembler)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
