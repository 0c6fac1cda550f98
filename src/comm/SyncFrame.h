#pragma once

#include <QByteArray>
#include <cstdint>

// Frame of the synchronous serial link, request and reply alike:
// D6 BE 00, body length (16), header check, crc16 of the body (16),
// channel (16), payload length (16), payload. Body = bytes 8 to the end.
class SyncFrame
{
public:
    static constexpr uint8_t kSync0 = 0xD6;
    static constexpr uint8_t kSync1 = 0xBE;
    static constexpr int kHeaderSize = 12;
    static constexpr int kBodyOffset = 8;
    static constexpr int kCrcOffset = 6;
    static constexpr int kLengthOffset = 10;
    // Both 16-bit length fields must hold it: payload + 4 <= 0xFFFF.
    static constexpr int kMaxPayload = 0xFFFF - 4;

    // Empty when the payload is too long for the length fields.
    static QByteArray buildFrame(int channel, const QByteArray& payload);
    // Drops everything before the first D6 BE pair; without one, keeps the last
    // byte (it may be the first half of a pair). Returns the bytes dropped.
    static int resyncToFrameStart(QByteArray& buffer);
    // Index of the first D6 BE pair in [data, data + size); size - 1 when there is
    // none (0 for fewer than two bytes).
    static int findFrameStart(const uint8_t* data, int size);
};
