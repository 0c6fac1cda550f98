// The touch description of the device: parsed, written back in its own layout and
// parsed again to the same channels. At most one channel per two bytes of input.
#include "FuzzSupport.h"

#include "record/touch/TouchDescription.h"

namespace {

// Each channel is its UTF-8 name, a zero byte, a count byte and one byte per event: the name "A"
// with events 1 and -1 becomes 41 00 02 01 ff.
QByteArray encode(const TouchDescription& d)
{
    QByteArray out(1, char(TouchDescription::kListFormat));
    for (const TouchChannelEntry& c : d.channels) {
        out += c.name.toUtf8();
        out += '\0';
        out += char(c.events.size());
        for (int e : c.events)
            out += char(e);
    }
    return out;
}

// The complete flag is left out of the comparison; only names and events, in order, have to match.
bool same(const TouchDescription& a, const TouchDescription& b)
{
    if (a.channels.size() != b.channels.size())
        return false;
    for (size_t i = 0; i < a.channels.size(); ++i)
        if (a.channels[i].name != b.channels[i].name || a.channels[i].events != b.channels[i].events)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const TouchDescription d = TouchDescription::parse(content);
    // Even a nameless channel without events takes two bytes, the terminator and the count.
    FUZZ_CHECK(d.channels.size() * 2 <= size);
    if (content.isEmpty() || quint8(content.at(0)) != TouchDescription::kListFormat) {
        FUZZ_CHECK(d.channels.empty());
        return 0;
    }
    for (const TouchChannelEntry& c : d.channels) {
        // encode() depends on these limits: the count and each event go out as one byte, and a
        // zero inside a name would end it early.
        FUZZ_CHECK(c.events.size() <= 255);
        FUZZ_CHECK(!c.name.contains(QChar(0)));
        for (int e : c.events)
            FUZZ_CHECK(e >= -128 && e <= 127);
    }
    const TouchDescription again = TouchDescription::parse(encode(d));
    // Without channels encode() gives the format byte alone, and complete is not required for
    // that.
    FUZZ_CHECK(again.complete || d.channels.empty());
    FUZZ_CHECK(same(d, again));
    return 0;
}
