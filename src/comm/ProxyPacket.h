#pragma once

#include <QByteArray>

// Packets of the local proxy socket; every field 32-bit little-endian.
// Command: size (= payload + 8), kind 1, channel, payload.
// Reply:   size (= data + 4), kind 2, data.
class ProxyPacket
{
public:
    static constexpr int kCommandKind = 1;
    static constexpr int kReplyKind = 2;
    static constexpr int kSizeFieldSize = 4;
    static constexpr int kReplyHeaderSize = 8;
    static constexpr int kCommandHeaderSize = 12;

    static QByteArray buildCommand(int channel, const QByteArray& payload);
};
