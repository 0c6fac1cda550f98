// The proxy's packet splitter over a stream fed in chunks; a bad packet clears what
// is buffered, so whole and chunked agree up to the first one.
#include "SplitterHarness.h"

#include "comm/ProxySplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsplit::run<ProxySplitter>(data, size, true);
}
