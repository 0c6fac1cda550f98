// The system-information text from a reply: never more CPUs than words arrived.
#include "FuzzSupport.h"

#include "app/SysInfoText.h"

#include <QString>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), int(size));
    const QString text = formatSysInfo(reply);
    // Each usage shown comes from one 32-bit word after the three of count and RAM.
    const int words = int(size / 4);
    FUZZ_CHECK(text.count(QLatin1Char('%')) <= std::max(0, words - 3));
    return 0;
}
