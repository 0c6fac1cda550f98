// The asynchronous link's splitter over a stream fed in chunks.
#include "SplitterHarness.h"

#include "comm/AsyncSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsplit::run<AsyncSplitter>(data, size, false);
}
