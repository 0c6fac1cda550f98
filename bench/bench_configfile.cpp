// Writing and reading a configuration image of 16 modes x 32 groups, with mode names,
// extra data and a graph per mode.
//
// Groups of 128 bytes, as first planned, do not fit the layout: the mode blocks would
// reach past 64 KiB, where the 16-bit offsets of the mode table end, and the writer
// refuses such a configuration. 112 bytes is the largest group size (in steps of 16) at
// which 16 x 32 groups still fit; the 128-byte shape is kept with 28 groups per mode.
#include "values/ConfigImage.h"
#include "values/ConfigImageParser.h"
#include "values/ConfigImageWriter.h"

#include <QIODevice>
#include <benchmark/benchmark.h>

namespace {

QByteArray pseudoRandom(int size, uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

ConfigImage makeImage(int modes, int groups, int groupBytes)
{
    ConfigImage image;
    image.header = QByteArray::fromHex("01000002");
    image.password = QStringLiteral("bench");
    image.caseNamesCompressed = true;
    for (int m = 0; m < modes; ++m) {
        ConfigImageMode mode;
        mode.seq = m + 1;
        mode.name = QStringLiteral("Mode %1").arg(m + 1);
        const QByteArray graph = QByteArray::fromHex("FCFF4000") + pseudoRandom(64, uint32_t(m));
        mode.writeGraphBlock = [graph](QIODevice* device) { device->write(graph); };
        for (int g = 0; g < groups; ++g) {
            ConfigImageGroup group;
            group.id = 0x1001 + g;
            group.image = pseudoRandom(groupBytes, uint32_t(m * 1000 + g));
            group.extra = pseudoRandom(16, uint32_t(m * 2000 + g));
            mode.groups.push_back(group);
        }
        image.modes.push_back(mode);
    }
    return image;
}

void writeImage(benchmark::State& state)
{
    const ConfigImage image = makeImage(16, int(state.range(0)), int(state.range(1)));
    QByteArray out;
    QString error;
    for (auto _ : state) {
        if (!ConfigImageWriter::write(image, &out, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["bytes"] = out.size();
}

void parseImage(benchmark::State& state)
{
    QByteArray bytes;
    QString error;
    if (!ConfigImageWriter::write(makeImage(16, int(state.range(0)), int(state.range(1))), &bytes, &error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        ConfigImageContent content;
        if (!ConfigImageParser::parse(bytes, &content, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(content.params.data());
    }
    state.counters["bytes"] = bytes.size();
}

} // namespace

BENCHMARK(writeImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(parseImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
