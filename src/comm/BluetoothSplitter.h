#pragma once

#include "comm/PacketSplitter.h"

// Splits the incoming Bluetooth byte stream into packets:
// d = data length + 2, channel, sequence, d - 2 data bytes.
// Packets of channels that carry nothing for us (2 included) are skipped. A
// length byte below 2 is a framing error: that one byte is dropped.
class BluetoothSplitter : public PacketSplitter
{
public:
    static constexpr int kHeaderSize = 3;

    SplitResult next(IncomingPacket* packet) override;
};
