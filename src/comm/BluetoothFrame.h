#pragma once

#include <QByteArray>

// Request frame of the Bluetooth serial link: payload length + 1, channel,
// sequence, payload. No synchronisation bytes, no checksum.
class BluetoothFrame
{
public:
    static constexpr int kHeaderSize = 3;
    // The request length byte counts the payload plus one.
    static constexpr int kLengthBias = 1;
    static constexpr int kMaxPayload = 0xFF - kLengthBias;

    // False (and nothing in frame) when the payload does not fit the length byte:
    // cutting it would let the device read its tail as further frames.
    static bool build(int channel, int seq, const QByteArray& payload, QByteArray* frame);
};
