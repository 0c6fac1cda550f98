// The Bluetooth packet splitter over a stream fed in chunks.
#include "SplitterHarness.h"

#include "comm/BluetoothSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsplit::run<BluetoothSplitter>(data, size, false);
}
