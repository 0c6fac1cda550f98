// The configuration image reader of the audio-toolkit channel, over two modes (sequence
// numbers 0 and 1) of four groups 0x1001..0x1004 that keep their images whole. Byte 0:
// bit 0 loads the values, bit 1 the modes and graphs; the rest is the image. A refused
// image changes nothing; after an accepted one, the image written from the modes reads
// back to the same values and cases.
#include "FuzzSupport.h"

#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QIODevice>

namespace {

constexpr int kGroups = 4;

std::shared_ptr<ModeContext> makeMode(int seq)
{
    auto mode = std::make_shared<ModeContext>(seq, QStringLiteral("Mode %1").arg(seq));
    for (int g = 0; g < kGroups; ++g) {
        ValueGroup* group = createValueGroup(mode->registry(), 0x1001 + g);
        auto image = std::make_shared<QByteArray>(8, char(g));
        group->setCodec([image](ValueGroup*, QByteArray& out) { out = *image; },
                        [image](ValueGroup*, const char* data, int length) {
                            *image = QByteArray(data, length);
                            return true;
                        });
    }
    return mode;
}

class Actions : public ConfigFileLoaderActions
{
public:
    explicit Actions(std::vector<std::shared_ptr<ModeContext>> modes) : modes(std::move(modes)) {}
    void addMode(int seq) override { added.push_back(seq); }
    bool setModeName(unsigned index, const QString&) override { return index < added.size(); }
    bool loadModeGraph(unsigned index, const uchar*, int* pos, int end) override
    {
        *pos = end;
        return index < added.size();
    }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& mode : modes)
            if (mode->seq() == seq)
                return mode;
        return {};
    }
    bool checkPassword(const QString& password) override { return passwordsMatch(QStringLiteral("fuzz"), password); }

    std::vector<std::shared_ptr<ModeContext>> modes;
    std::vector<int> added;
};

// Images and cases of every group.
QByteArray stateOf(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    QByteArray all = fuzzImagesOf(modes);
    for (const auto& mode : modes)
        for (const auto& group : mode->registry()->groups())
            for (const auto& c : group->cases())
                all += c.first.toUtf8() + '=' + c.second + ';';
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const bool loadParams = flags & 1;
    const bool loadGraph = flags & 2;
    const QByteArray image = in.rest();

    Actions actions({makeMode(0), makeMode(1)});
    const QByteArray before = stateOf(actions.modes);
    ConfigFile reader(&actions);
    if (!reader.check(image, loadGraph)) {
        FUZZ_CHECK(!reader.errorString().isEmpty());
        FUZZ_CHECK(stateOf(actions.modes) == before);
        FUZZ_CHECK(actions.added.empty());
        return 0;
    }
    if (!reader.apply(loadParams))
        return 0;
    // The case index of the device lists at most 255 cases per group.
    for (const auto& mode : actions.modes)
        for (const auto& group : mode->registry()->groups())
            FUZZ_CHECK(group->cases().size() <= 255);
    if (loadGraph)
        return 0;
    const QByteArray loaded = stateOf(actions.modes);

    std::vector<ConfigFileMode> sources;
    for (const auto& mode : actions.modes)
        sources.push_back({mode, [](QIODevice* device) { device->write(QByteArray::fromHex("FCFF0000")); }});
    ConfigFile writer(sources, reader.header(), QStringLiteral("fuzz"), reader.caseNamesCompressed());
    const std::unique_ptr<QIODevice> written = writer.write();
    if (!written)
        return 0; // more than the writer's layout can hold
    written->seek(0);
    Actions again({makeMode(0), makeMode(1)});
    ConfigFile rereader(&again);
    FUZZ_CHECK(rereader.read(written->readAll(), true, false));
    FUZZ_CHECK(stateOf(again.modes) == loaded);
    return 0;
}
