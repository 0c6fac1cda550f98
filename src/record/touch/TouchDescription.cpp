/*
 * Decodes the device's channel list in one forward pass, checking the remaining length before each
 * read and recording where the content broke off instead of failing as a whole.
 */
#include "record/touch/TouchDescription.h"

#include "platform/ByteReader.h"

TouchDescription TouchDescription::parse(const QByteArray& content)
{
    TouchDescription out;
    if (content.isEmpty()) {
        out.complete = false;
        out.damage = Damage::Empty;
        return out;
    }
    ByteReader in(content);
    // An unknown format leaves complete at true with no channels, so callers cannot tell it from
    // an empty list by the damage fields.
    if (in.u8() != kListFormat)
        return out;
    while (!in.atEnd()) {
        const int nameStart = in.pos();
        int nameEnd = content.indexOf('\0', nameStart);
        // Without a closing zero the name takes the rest of the content, and the check below then
        // reports NoCount.
        if (nameEnd < 0)
            nameEnd = content.size();
        TouchChannelEntry entry;
        entry.name = QString::fromUtf8(content.constData() + nameStart, nameEnd - nameStart);
        // The zero byte, then the count; a name at the very end has neither.
        if (!in.seek(nameEnd) || !in.skip(1) || !in.has(1)) {
            out.complete = false;
            out.damage = Damage::NoCount;
            out.damagedEntry = int(out.channels.size());
            out.damagedName = entry.name;
            out.damageOffset = content.size();
            return out;
        }
        const int count = in.u8();
        for (int i = 0; i < count && in.has(1); ++i)
            entry.events.push_back(in.i8());
        // The bytes 1, 'A', 0, 3, 5, 6 declare three codes but hold two: codesExpected is 3,
        // codesFound 2 and damageOffset 6.
        if (int(entry.events.size()) < count) {
            out.complete = false;
            out.damage = Damage::ShortCodes;
            out.damagedEntry = int(out.channels.size());
            out.damagedName = entry.name;
            out.damageOffset = content.size();
            out.codesExpected = count;
            out.codesFound = int(entry.events.size());
            out.channels.push_back(std::move(entry));
            return out;
        }
        out.channels.push_back(std::move(entry));
    }
    return out;
}
