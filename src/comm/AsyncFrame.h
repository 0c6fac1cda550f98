#pragma once

#include <QByteArray>
#include <cstdint>

// Frame of the asynchronous serial link, both directions:
// 5A AA A5, crc16 of bytes 5.. (16-bit), n = data length + 2, channel, sequence, data.
class AsyncFrame
{
public:
    static constexpr uint8_t kSync0 = 0x5A;
    static constexpr uint8_t kSync1 = 0xAA;
    static constexpr uint8_t kSync2 = 0xA5;
    static constexpr int kSyncSize = 3;
    static constexpr int kCrcOffset = 3;
    static constexpr int kLengthOffset = 5;
    // Bytes of a frame that its length byte does not count.
    static constexpr int kFrameOverhead = 6;
    static constexpr int kHeaderSize = 8;
    static constexpr int kMaxPayload = 0xFF - 2;

    // False (and nothing in frame) when the payload does not fit the length byte.
    static bool build(int channel, int seq, const QByteArray& payload, QByteArray* frame);
};
