/*
 * Cuts the proxy's byte stream into replies by their size field, passing over packets of other
 * kinds.
 */
#include "comm/ProxySplitter.h"

#include "comm/ProxyPacket.h"
#include "platform/ByteReader.h"

SplitResult ProxySplitter::next(IncomingPacket* packet)
{
    ByteQueue& in = buffer();
    // A reply with no data (size 4) is complete with its eight header bytes.
    while (in.size() >= ProxyPacket::kReplyHeaderSize) {
        ByteReader r(in.data(), in.size());
        // Held in 64 bits, so a huge unsigned size stays positive and fails the upper limit.
        const qint64 size = r.u32();
        const uint32_t kind = r.u32();
        if (size < ProxyPacket::kReplyHeaderSize - ProxyPacket::kSizeFieldSize || size > kMaxPacketSize)
            return dropBad(-1);
        // Size 10 means 14 bytes in all: an 8-byte header and 6 of data.
        const int total = int(size) + ProxyPacket::kSizeFieldSize;
        if (in.size() < total)
            return SplitResult::NeedMore;
        if (kind != uint32_t(ProxyPacket::kReplyKind)) {
            skip(total);
            continue;
        }
        if (packet) {
            packet->kind = IncomingPacket::Kind::Reply;
            packet->channel = IncomingPacket::kReplyChannel;
            packet->seq = 0;
            packet->data = in.mid(ProxyPacket::kReplyHeaderSize, total - ProxyPacket::kReplyHeaderSize);
        }
        // Consumed last, since the data is copied out of the buffer first.
        in.consume(total);
        return SplitResult::Frame;
    }
    return SplitResult::NeedMore;
}
