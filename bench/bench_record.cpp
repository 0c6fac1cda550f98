// Throughput of the record package assembler: 64 MiB of record packets on two streams
// (516-byte packages in sub-packets of 200, 200 and 116 bytes, with lost and repeated
// packages), written to a device that keeps nothing but the count.

#include "record/RecordPackageState.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

namespace {

constexpr int kStreamBytes = 64 * 1024 * 1024;
constexpr int kPkgLen = 516;
constexpr int kStreams = 2;
constexpr int kLossEvery = 97;   // a package lost now and then ...
constexpr int kRepeatEvery = 89; // ... and one sent twice

class CountingDevice : public QIODevice
{
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        written += len;
        return len;
    }
};

struct Packet
{
    int stream;
    std::shared_ptr<QByteArray> data;
};

struct Stream
{
    std::vector<Packet> packets;
    qint64 inputBytes = 0;
    qint64 expectedOutput = 0; // audio, fill included
};

Stream makeStream()
{
    Stream s;
    int seq[kStreams] = {0, 0};
    int n = 0;
    while (s.inputBytes < kStreamBytes) {
        const int stream = n % kStreams;
        ++n;
        int& q = seq[stream];
        if (n % kLossEvery == 0) {
            ++q; // filled with zeros by the assembler
            s.expectedOutput += kPkgLen - 4;
        }
        const int count = n % kRepeatEvery == 0 ? 2 : 1;
        s.expectedOutput += count * (kPkgLen - 4);
        QByteArray package(kPkgLen, '\0');
        for (int i = 0; i < 4; ++i)
            package[i] = char((q >> (8 * i)) & 0xFF);
        for (int i = 4; i < kPkgLen; ++i)
            package[i] = char((q + i) & 0xFF);
        for (int c = 0; c < count; ++c) {
            for (int at : {0, 200, 400}) {
                const int len = at == 400 ? kPkgLen - 400 : 200;
                s.packets.push_back({stream, std::make_shared<QByteArray>(package.mid(at, len))});
                s.inputBytes += len;
            }
        }
        ++q;
    }
    return s;
}

const Stream& stream()
{
    static const Stream s = makeStream();
    return s;
}

void BM_RecordPackageAssembler(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state) {
        CountingDevice out;
        RecordPackageState a(kPkgLen), b(kPkgLen);
        RecordPackageState* states[kStreams] = {&a, &b};
        for (const Packet& p : s.packets)
            states[p.stream]->feedSubPkg(p.stream, p.data, &out);
        a.writePackage(&out);
        b.writePackage(&out);
        if (out.written != s.expectedOutput) {
            // Every package's audio once per arrival, and zeros for each lost one.
            state.SkipWithError("the assembler wrote another number of bytes than the packages hold");
            return;
        }
        benchmark::DoNotOptimize(out.written);
    }
    state.SetBytesProcessed(state.iterations() * s.inputBytes);
}
BENCHMARK(BM_RecordPackageAssembler)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
