// Writing and reading a configuration image of 16 modes x 32 groups, with mode names,
// extra data and a graph per mode.
//
// Groups of 128 bytes, as first planned, do not fit the layout: the mode blocks would
// reach past 64 KiB, where the 16-bit offsets of the mode table end, and the writer
// refuses such a configuration. 112 bytes is the largest group size (in steps of 16) at
// which 16 x 32 groups still fit; the 128-byte shape is kept with 28 groups per mode.
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ConfigImage.h"
#include "values/ConfigImageParser.h"
#include "values/ConfigImageWriter.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QIODevice>
#include <benchmark/benchmark.h>
#include <memory>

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

// The same configuration as modes and groups. Each group keeps its image whole (a group
// codec), so what is measured is the image code, not the decoding of single values.
std::vector<std::shared_ptr<ModeContext>> makeModes(int modes, int groups, int groupBytes)
{
    std::vector<std::shared_ptr<ModeContext>> result;
    for (int m = 0; m < modes; ++m) {
        auto mode = std::make_shared<ModeContext>(m + 1, QStringLiteral("Mode %1").arg(m + 1));
        for (int g = 0; g < groups; ++g) {
            ValueGroup* group = createValueGroup(mode->registry(), 0x1001 + g);
            auto image = std::make_shared<QByteArray>(pseudoRandom(groupBytes, uint32_t(m * 1000 + g)));
            auto extra = std::make_shared<QByteArray>(pseudoRandom(16, uint32_t(m * 2000 + g)));
            group->setCodec([image](ValueGroup*, QByteArray& out) { out = *image; },
                            [image](ValueGroup*, const char* data, int length) {
                                *image = QByteArray(data, length);
                                return true;
                            });
            group->setExtraCodec([extra](ValueGroup*, QByteArray& out) { out = *extra; },
                                 [extra](ValueGroup*, const QByteArray& in) {
                                     *extra = in;
                                     return true;
                                 });
        }
        result.push_back(mode);
    }
    return result;
}

std::vector<ConfigFileMode> sources(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    std::vector<ConfigFileMode> result;
    for (const auto& mode : modes) {
        const QByteArray graph = QByteArray::fromHex("FCFF4000") + pseudoRandom(64, uint32_t(mode->seq()));
        result.push_back({mode, [graph](QIODevice* device) { device->write(graph); }});
    }
    return result;
}

class ExistingModes : public ConfigFileLoaderActions
{
public:
    explicit ExistingModes(std::vector<std::shared_ptr<ModeContext>> modes) : m_modes(std::move(modes)) {}
    void addMode(int) override {}
    bool setModeName(unsigned, const QString&) override { return true; }
    bool loadModeGraph(unsigned, const uchar*, int*, int) override { return true; }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& mode : m_modes)
            if (mode->seq() == seq)
                return mode;
        return {};
    }
    bool checkPassword(const QString& password) override { return passwordsMatch(password, QStringLiteral("bench")); }

private:
    std::vector<std::shared_ptr<ModeContext>> m_modes;
};

void configFileWrite(benchmark::State& state)
{
    const auto modes = makeModes(16, int(state.range(0)), int(state.range(1)));
    qint64 size = 0;
    for (auto _ : state) {
        ConfigFile file(sources(modes), QByteArray::fromHex("01000002"), QStringLiteral("bench"), true);
        std::unique_ptr<QIODevice> device = file.write();
        if (!device) {
            state.SkipWithError(file.errorString().toUtf8().constData());
            break;
        }
        size = device->size();
    }
    state.counters["bytes"] = double(size);
}

void configFileRead(benchmark::State& state)
{
    const auto modes = makeModes(16, int(state.range(0)), int(state.range(1)));
    ConfigFile writer(sources(modes), QByteArray::fromHex("01000002"), QStringLiteral("bench"), true);
    std::unique_ptr<QIODevice> device = writer.write();
    if (!device) {
        state.SkipWithError(writer.errorString().toUtf8().constData());
        return;
    }
    device->seek(0);
    const QByteArray bytes = device->readAll();
    ExistingModes actions(modes);
    for (auto _ : state) {
        ConfigFile file(&actions);
        if (!file.read(bytes, true, false)) {
            state.SkipWithError(file.errorString().toUtf8().constData());
            break;
        }
    }
    state.counters["bytes"] = bytes.size();
}

} // namespace

BENCHMARK(configFileWrite)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(configFileRead)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(writeImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(parseImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
