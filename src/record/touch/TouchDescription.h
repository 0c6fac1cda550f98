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
// when the content was empty or ended right after a channel name: the handling of
// the description then stops after keeping what was read.
struct TouchDescription
{
    std::vector<TouchChannelEntry> channels;
    bool complete = true;

    static constexpr quint8 kListFormat = 1;

    // Format byte 1, then entries of name\0, count n, n signed codes. Any other
    // format byte gives no channels.
    static TouchDescription parse(const QByteArray& content);
};
