// The audio-toolkit graph JSON reader: the input is the document, loaded over a tab
// that holds a small graph (a document replaces it). A refused document changes
// nothing; an accepted one, dumped and loaded into a fresh tab, dumps the same, and
// a graph from JSON is one the graph block can hold.
#include "FuzzGraphTab.h"

#include "platform/ScriptedPrompt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzController();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedPrompt prompt;
    FuzzGraphTab tab;
    FUZZ_CHECK(tab.readBlock(fuzzStartBlock()));
    const QByteArray before = tab.json();

    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!tab.context->loadGraph(doc)) {
        FUZZ_CHECK(tab.json() == before);
        FUZZ_CHECK(tab.consistent());
        return 0;
    }
    FUZZ_CHECK(tab.consistent());
    FUZZ_CHECK(tab.context->graph()->nodes().size() <= 32767);
    const QByteArray dumped = tab.json();
    FuzzGraphTab again;
    FUZZ_CHECK(again.context->loadGraph(QJsonDocument::fromJson(dumped)));
    FUZZ_CHECK(again.json() == dumped);
    return 0;
}
