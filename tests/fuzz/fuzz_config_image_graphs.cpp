// The configuration image reader of the audio-toolkit channel as the editor runs it:
// every mode the image creates gets a graph view context, and its graph block goes to
// the real graph reader. Byte 0: bit 0 loads the values too; the rest is the image. A
// refused image creates no mode; after an accepted one, the image written from the
// tabs reads back to the same graphs and values.
#include "FuzzGraphTab.h"

#include "platform/ScriptedPrompt.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ValueRegistry.h"

#include <QIODevice>

#include <cstdio>

#include <vector>

namespace {

class Actions : public ConfigFileLoaderActions
{
public:
    void addMode(int seq) override { tabs.push_back(std::make_unique<FuzzGraphTab>(seq)); }
    bool setModeName(unsigned index, const QString& name) override
    {
        if (index >= tabs.size())
            return false;
        tabs[index]->mode->setName(name);
        return true;
    }
    bool loadModeGraph(unsigned index, const uchar* data, int* pos, int end) override
    {
        return index < tabs.size() && tabs[index]->context->readGraphBlock(data, pos, end);
    }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& t : tabs)
            if (t->mode->seq() == seq)
                return t->mode;
        return {};
    }
    bool checkPassword(const QString& password) override { return passwordsMatch(QStringLiteral("fuzz"), password); }

    std::vector<std::shared_ptr<ModeContext>> modes() const
    {
        std::vector<std::shared_ptr<ModeContext>> out;
        for (const auto& t : tabs)
            out.push_back(t->mode);
        return out;
    }
    // Every tab's sequence number, name and graph block, and every group's image.
    QByteArray state() const
    {
        QByteArray all;
        for (const auto& t : tabs)
            all += QByteArray::number(t->mode->seq()) + ':' + t->mode->name().toUtf8() + ':' + t->block() + ';';
        return all + fuzzImagesOf(modes());
    }

    std::vector<std::unique_ptr<FuzzGraphTab>> tabs;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzController();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool loadParams = in.byte() & 1;
    const QByteArray image = in.rest();

    ScriptedPrompt prompt;
    Actions actions;
    ConfigFile reader(&actions);
    if (!reader.check(image, true)) {
        FUZZ_CHECK(!reader.errorString().isEmpty());
        FUZZ_CHECK(actions.tabs.empty());
        return 0;
    }
    if (!reader.apply(loadParams))
        return 0;
    for (const auto& t : actions.tabs)
        FUZZ_CHECK(t->consistent());
    if (actions.tabs.empty())
        return 0; // the writer writes nothing without modes
    for (const auto& t : actions.tabs)
        if (t->block().isEmpty())
            return 0; // a graph no block holds
    const QByteArray loaded = actions.state();

    std::vector<ConfigFileMode> sources;
    for (const auto& t : actions.tabs) {
        AudioToolkitGraphViewContext* context = t->context.get();
        sources.push_back({t->mode, [context](QIODevice* device) { context->writeGraphBlock(device); }});
    }
    ConfigFile writer(sources, reader.header(), QStringLiteral("fuzz"), reader.caseNamesCompressed());
    const std::unique_ptr<QIODevice> written = writer.write();
    if (!written)
        return 0; // more than the writer's layout can hold
    written->seek(0);
    Actions again;
    ConfigFile rereader(&again);
    const bool reread = rereader.read(written->readAll(), loadParams, true);
    if (!reread)
        std::fprintf(stderr, "written image refused: %s\n", qPrintable(rereader.errorString()));
    FUZZ_CHECK(reread);
    FUZZ_CHECK(again.state() == loaded);
    return 0;
}
