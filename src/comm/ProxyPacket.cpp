/*
 * Builds command packets for the proxy socket.
 */
#include "comm/ProxyPacket.h"

#include "platform/ByteWriter.h"

QByteArray ProxyPacket::buildCommand(int channel, const QByteArray& payload)
{
    QByteArray packet;
    packet.reserve(kCommandHeaderSize + payload.size());
    ByteWriter w(&packet);
    // The size leaves out its own field: a 3-byte payload gives 11 in a 15-byte packet.
    w.u32(uint32_t(payload.size() + kCommandHeaderSize - kSizeFieldSize));
    w.u32(kCommandKind);
    w.i32(channel);
    w.bytes(payload);
    return packet;
}

