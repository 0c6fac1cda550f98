// The autosave file's header: what decodes encodes back to the same bytes.
#include "FuzzSupport.h"

#include "app/Autosave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    Autosave::Content content;
    if (!Autosave::decode(bytes, &content)) {
        FUZZ_CHECK(bytes.size() < Autosave::kHeaderBytes);
        return 0;
    }
    if (content.version == Autosave::kVersion)
        FUZZ_CHECK(Autosave::encode(content.channel, content.image) == bytes);
    return 0;
}
