#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One touch channel of the device description: its name and the key event codes
// it reports.
struct TouchChannelEntry
{
    QString name;
    std::vector<int> events;
};

// The touch channels read from the device's description file. `complete` is false
// when the content was empty or ended inside an entry; the entries read before that
// point are kept, and a damaged entry keeps the codes that were there.
struct TouchDescription
{
    enum class Damage {
        None,
        Empty,
        NoCount,    // the content ends after an entry's name
        ShortCodes, // fewer codes than the entry's count
    };

    std::vector<TouchChannelEntry> channels;
    bool complete = true;
    Damage damage = Damage::None;
    int damagedEntry = -1;  // 0-based index of the entry where the content ended
    QString damagedName;    // that entry's name
    int damageOffset = -1;  // byte offset at which the content ended
    int codesExpected = 0;  // ShortCodes: the count the entry declared
    int codesFound = 0;     // ShortCodes: the codes that were there

    static constexpr quint8 kListFormat = 1;

    // Format byte 1, then entries of name\0, count n, n signed codes. Any other
    // format byte gives no channels.
    static TouchDescription parse(const QByteArray& content);
};
