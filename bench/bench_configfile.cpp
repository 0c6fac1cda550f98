// Writing and reading a configuration image of 16 modes x 32 groups, with mode names,
// extra data and a graph per mode.
//
// Worst cases of 64 KiB inputs, and the largest inputs within what the device holds:
// a row reports an error when its input is not refused (or accepted) as it should be,
// and, in an optimised build, when one load takes 50 ms or more (150 ms for 255 modes of
// the heaviest modules, the main window's whole budget for an offline open).
//
// Groups of 128 bytes, as first planned, do not fit the layout: the mode blocks would
// reach past 64 KiB, where the 16-bit offsets of the mode table end, and the writer
// refuses such a configuration. 112 bytes is the largest group size (in steps of 16) at
// which 16 x 32 groups still fit; the 128-byte shape is kept with 28 groups per mode.
#include "OfflineImages.h"
#include "effects/EffectPanelRegistry.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "model/NullCommandSink.h"
#include "platform/ScriptedPrompt.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ConfigImage.h"
#include "values/ConfigImageParser.h"
#include "values/ConfigImageWriter.h"
#include "values/Crc16.h"
#include "values/IntValue.h"
#include "values/LayoutTree.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <algorithm>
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

// --- Worst cases --------------------------------------------------------------------

constexpr double kWorstCaseBudgetMs = 50.0;
// A configuration of the heaviest modules: its model is part of the main window's offline
// open, whose whole budget this is.
constexpr double kConfigModulesBudgetMs = 150.0;

// A 64 KiB configuration image whose one case record holds count empty case images.
QByteArray manyCaseImages(int count)
{
    QByteArray index;
    put16(&index, 1);      // one record
    put16(&index, 0);      // mode 0
    put16(&index, 0x1001); // group
    put16(&index, 0);      // case-list offset
    index.append(char(0)); // no case list
    QByteArray images;
    put16(&images, count);
    for (int i = 0; i < count; ++i)
        put16(&images, 0);
    QByteArray out = kImageHeader;
    block(&out, 0xFFF7, index);
    block(&out, 0xFFF8, images);
    return out;
}

// A chip configuration of one mode listing the ids.
QJsonObject chipConfig(int modes, const std::vector<int>& ids)
{
    QJsonArray groups;
    for (int id : ids)
        groups.append(id);
    QJsonArray list;
    for (int m = 0; m < modes; ++m)
        list.append(QJsonObject{{"id", m}, {"seq", m}, {"name", QStringLiteral("m%1").arg(m)}, {"groups", groups}});
    return QJsonObject{{"version", "0.7.2.0"}, {"sdk", "bench"}, {"eq_groups", QJsonArray()}, {"modes", list}};
}

// The panels of a model that no view took; those still waiting to be made stay so (the
// registry deletes what it holds). What the new widgets posted is delivered first, as
// the event loop would have done by then.
void dropPanels(GlobalModel& model, int channel)
{
    QCoreApplication::sendPostedEvents();
    for (const auto& mode : model.modes(channel)) {
        if (!mode->registry()->panelsComplete())
            continue;
        deleteLayoutTree(mode->registry()->panelLayout());
        mode->registry()->setPanelLayout(nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs one load per iteration and checks its outcome, and the mean time of a load
// against the budget (the slowest one is shown too; on a shared machine it is noisy).
template<typename Load>
void worstCase(benchmark::State& state, bool accepted, Load load,
               [[maybe_unused]] double budgetMs = kWorstCaseBudgetMs)
{
    double slowestMs = 0;
    double totalMs = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = load();
        const double ms = timer.nsecsElapsed() / 1e6;
        slowestMs = std::max(slowestMs, ms);
        totalMs += ms;
        ++loads;
        if (ok != accepted) {
            state.SkipWithError(accepted ? "the input was refused" : "the input was accepted");
            return;
        }
    }
    const double meanMs = loads ? totalMs / double(loads) : 0.0;
    state.counters["mean_ms"] = meanMs;
    state.counters["slowest_ms"] = slowestMs;
#ifdef NDEBUG
    // The budget holds for optimised builds; sanitizer builds only check the outcome.
    if (meanMs > budgetMs)
        state.SkipWithError(QStringLiteral("slower than %1 ms: %2 ms")
                                .arg(budgetMs, 0, 'f', 0)
                                .arg(meanMs, 0, 'f', 1)
                                .toUtf8()
                                .constData());
#endif
}

// 32,766 case images in one record: refused at the case-image count.
void worstCaseImages(benchmark::State& state)
{
    const QByteArray bytes = manyCaseImages(int(state.range(0)));
    const auto modes = makeModes(1, 4, 16);
    ExistingModes actions(modes);
    worstCase(state, state.range(0) <= 255, [&] {
        ConfigFile file(&actions);
        return file.read(bytes, true, false);
    });
    state.counters["bytes"] = bytes.size();
}

// Offline firmware images: 16,382 empty modes (refused), 255 modes of one reverberation
// group each, at its defaults (a group image the values refuse would load no value).
void worstCaseOfflineModes(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<std::pair<int, QByteArray>> reverb = defaultImages(6, {0x1001});
    reverb[0].second[0] = char(101); // "dry" 100 -> 101: a load that kept the defaults shows
    const QByteArray bytes = count <= 255 ? offlineImage(count, reverb) : offlineImage(count, std::vector<int>{});
    worstCase(state, count <= 255, [&] {
        GlobalModel model(std::make_unique<NullCommandSink>());
        bool ok = model.loadOfflineConfig(6, bytes) && int(model.modes(6).size()) == count;
        for (const auto& mode : model.modes(6)) {
            ValueGroup* group = mode->registry()->findGroup(0x1001);
            ok = ok && group && static_cast<IntValue*>(group->values()[0])->value() == 101;
        }
        dropPanels(model, 6);
        return ok;
    });
    state.counters["bytes"] = bytes.size();
}

// 255 modes of the configuration channel's modules (EQ curves of ten points, DRC forms,
// the gain-side modules, the voice changer), each at its defaults but one ratio.
void worstCaseOfflineConfigModes(benchmark::State& state)
{
    constexpr int kConfig = 5;
    // The smoke run (sanitizers) checks the outcome on fewer modes.
    const int count = qEnvironmentVariableIsSet("SONARK_BENCH_SMOKE") ? 16 : int(state.range(0));
    std::vector<std::pair<int, QByteArray>> images;
    {
        GlobalModel source(std::make_unique<NullCommandSink>());
        GlobalModel* previous = setEffectModel(&source);
        images = configImages(&source, kConfig, 10);
        setEffectModel(previous);
    }
    const auto bass = std::find_if(images.begin(), images.end(), [](const auto& item) { return item.first == 0x2201; });
    if (bass == images.end() || bass->second.size() < 8) {
        state.SkipWithError("no virtual-bass image");
        return;
    }
    bass->second[4] = char(57); // "ratio" 56 -> 57: a load that kept the defaults shows
    const QByteArray bytes = offlineImage(count, images);
    worstCase(state, true, [&] {
        GlobalModel model(std::make_unique<NullCommandSink>());
        GlobalModel* previous = setEffectModel(&model);
        bool ok = model.loadOfflineConfig(kConfig, bytes) && int(model.modes(kConfig).size()) == count;
        for (const auto& mode : model.modes(kConfig)) {
            ValueGroup* group = mode->registry()->findGroup(0x2201);
            ok = ok && group && int(mode->registry()->groups().size()) == int(kConfigGroups.size())
                 && static_cast<IntValue*>(group->values()[1])->value() == 57;
        }
        dropPanels(model, kConfig);
        setEffectModel(previous);
        return ok;
    }, kConfigModulesBudgetMs);
    state.counters["bytes"] = bytes.size();
}

// A chip configuration listing state.range(0) group ids in one mode: 1,000 (nine ids
// repeated, refused) or 255 different ones (accepted).
void worstCaseChipConfigGroups(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<int> repeated{0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x100B};
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(count <= 255 ? 0x4000 + i : repeated[size_t(i) % repeated.size()]);
    const QJsonObject data = chipConfig(1, ids);
    worstCase(state, count <= 255, [&] {
        GlobalModel model(std::make_unique<NullCommandSink>());
        QString error;
        const bool ok = model.parseChipConfig(6, data, &error, true);
        dropPanels(model, 6);
        return ok;
    });
}

} // namespace

BENCHMARK(worstCaseImages)->Arg(32766)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(worstCaseOfflineModes)->Arg(16382)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(worstCaseOfflineConfigModes)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(worstCaseChipConfigGroups)->Arg(1000)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(configFileWrite)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(configFileRead)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(writeImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);
BENCHMARK(parseImage)->Args({32, 112})->Args({28, 128})->Unit(benchmark::kMicrosecond);

// The effect panels that loading a model builds are widgets: an offscreen application
// hosts them, and they are registered as at start-up. Warnings are answered by a script.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The loaders log what they refuse; the figures are what matters here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    registerEffectPanels();
    // A refused image warns; no one is there to answer.
    ScriptedPrompt prompt;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
