// The flash backup (.lbk) check: a refused file leaves the backup as it was; an
// accepted one encodes back to the same bytes.
#include "FuzzSupport.h"

#include "model/FlashBackup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FlashBackup backup;
    backup.channel = 77;
    QString error;
    if (!FlashBackup::decode(bytes, &backup, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(backup.channel == 77);
        return 0;
    }
    FUZZ_CHECK(backup.encode() == bytes);
    return 0;
}
