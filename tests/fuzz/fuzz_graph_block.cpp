// The audio-toolkit graph block reader: the input is one block body, read into a tab
// that already holds a small graph (a block adds its nodes). A refused body changes
// nothing; an accepted one is written and read back into a fresh tab to the same block.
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
    const QByteArray before = tab.block();
    FUZZ_CHECK(!before.isEmpty());

    // A heap copy of exactly the input, so that a read past it shows.
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    int pos = 0;
    const int end = int(size);
    if (!tab.context->readGraphBlock(reinterpret_cast<const unsigned char*>(body.constData()), &pos, end)) {
        FUZZ_CHECK(pos == 0);
        FUZZ_CHECK(tab.block() == before);
        FUZZ_CHECK(tab.consistent());
        return 0;
    }
    FUZZ_CHECK(pos > 0 && pos <= end);
    FUZZ_CHECK(tab.consistent());
    const QByteArray written = tab.block();
    if (written.isEmpty())
        return 0; // more than one block holds
    FuzzGraphTab again;
    FUZZ_CHECK(again.readBlock(written));
    FUZZ_CHECK(again.block() == written);
    return 0;
}
