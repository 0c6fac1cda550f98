#include "record/touch/TouchDescription.h"

#include "platform/ByteReader.h"

TouchDescription TouchDescription::parse(const QByteArray& content)
{
    TouchDescription out;
    if (content.isEmpty()) {
        out.complete = false;
        return out;
    }
    ByteReader in(content);
    if (in.u8() != kListFormat)
        return out;
    while (!in.atEnd()) {
        const int nameStart = in.pos();
        int nameEnd = content.indexOf('\0', nameStart);
        if (nameEnd < 0)
            nameEnd = content.size();
        TouchChannelEntry entry;
        entry.name = QString::fromUtf8(content.constData() + nameStart, nameEnd - nameStart);
        // The zero byte, then the count; a name at the very end has neither.
        if (!in.seek(nameEnd) || !in.skip(1) || !in.has(1)) {
            out.complete = false;
            return out;
        }
        const int count = in.u8();
        for (int i = 0; i < count && in.has(1); ++i)
            entry.events.push_back(in.i8());
        out.channels.push_back(std::move(entry));
    }
    return out;
}
