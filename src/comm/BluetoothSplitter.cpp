/*
 * Takes one packet per next() call from the inherited buffer, passing over unwanted channels in
 * the loop. With no sync bytes, packet boundaries rest on the length bytes alone.
 */
#include "comm/BluetoothSplitter.h"

SplitResult BluetoothSplitter::next(IncomingPacket* packet)
{
    ByteQueue& in = buffer();
    // An empty packet (d = 2) is complete with its three header bytes.
    while (in.size() >= kHeaderSize) {
        const int d = in.at(0);
        if (d < 2)
            return dropBad(1);
        // d = 5 means 3 data bytes, 6 in all.
        const int length = d - 2;
        if (in.size() < kHeaderSize + length)
            return SplitResult::NeedMore;
        const int channel = in.at(1);
        IncomingPacket::Kind kind;
        if (!IncomingPacket::classify(channel, false, &kind)) {
            skip(kHeaderSize + length);
            continue;
        }
        // A null packet still consumes the frame.
        if (packet) {
            packet->kind = kind;
            packet->channel = channel;
            packet->seq = in.at(2);
            packet->data = in.mid(kHeaderSize, length);
        }
        in.consume(kHeaderSize + length);
        return SplitResult::Frame;
    }
    return SplitResult::NeedMore;
}
