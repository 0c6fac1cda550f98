/*
 * Builds link frames and finds where they start in received bytes. buildFrame copies a fixed
 * header, then overwrites its little-endian fields; each checksum is computed after the fields it
 * covers.
 */
#include "comm/SyncFrame.h"

#include "values/Crc16.h"

#include <cstring>

QByteArray SyncFrame::buildFrame(int channel, const QByteArray& payload)
{
    if (payload.size() > kMaxPayload)
        return QByteArray();
    static const char kTemplate[kHeaderSize] = {char(0xD6), char(0xBE), 0x00, 0x05, 0x00, char(0xCC),
                                                char(0xDD), char(0xDD), 0x05,  0x00, 0x00, 0x00};
    const int n = payload.size();
    QByteArray frame;
    frame.reserve(kHeaderSize + n);
    frame.append(kTemplate, kHeaderSize);
    frame.append(payload);
    auto put16 = [&frame](int at, int v) {
        frame[at] = char(v & 0xFF);
        frame[at + 1] = char((v >> 8) & 0xFF);
    };
    // The body also counts the channel and length fields: a 10-byte payload gives 14, stored as 0E
    // 00.
    put16(3, n + 4);
    put16(kBodyOffset, channel & 0xFFFF);
    put16(kLengthOffset, n);
    // Covers bytes 0 to 4, so the body length must already be in place.
    frame[5] = char(crc16(frame.constData(), 5) & 0xFF);
    put16(kCrcOffset, crc16(frame.constData() + kBodyOffset, n + 4));
    return frame;
}

int SyncFrame::findFrameStart(const uint8_t* p, int size)
{
    if (!p || size < 2)
        return 0;
    int i = 0;
    while (i + 1 < size) {
        const void* hit = std::memchr(p + i, kSync0, size_t(size - 1 - i));
        if (!hit)
            return size - 1;
        i = int(static_cast<const uint8_t*>(hit) - p);
        if (p[i + 1] == kSync1)
            return i;
        // Advances by one byte only: in D6 D6 BE the first D6 fails and the pair is found at index
        // 1.
        ++i;
    }
    return size - 1;
}

int SyncFrame::resyncToFrameStart(QByteArray& buffer)
{
    const int i = findFrameStart(reinterpret_cast<const uint8_t*>(buffer.constData()), buffer.size());
    if (i > 0)
        buffer.remove(0, i);
    return i;
}
