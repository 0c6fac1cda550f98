#pragma once

#include "comm/PacketSplitter.h"

// Splits the proxy's reply stream into packets (size, kind, data). Packets of
// kinds other than 2 are skipped. The stream has no synchronisation bytes, so
// a size word below 4 or above kMaxPacketSize leaves it out of step for good:
// Bad then clears the whole buffer and the worker should drop the connection.
class ProxySplitter : public PacketSplitter
{
public:
    static constexpr qint64 kMaxPacketSize = 1 << 20;

    SplitResult next(IncomingPacket* packet) override;
};
