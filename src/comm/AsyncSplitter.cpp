/*
 * Extracts one frame per next() call from the inherited buffer. Each pass first moves a header to
 * the front, then waits for the length byte, then for the whole frame, and only then checks the
 * CRC. NeedMore leaves the partial frame buffered, so the next call resumes once more bytes have
 * arrived.
 */
#include "comm/AsyncSplitter.h"

#include "comm/AsyncFrame.h"
#include "values/Crc16.h"

#include <cstring>

void AsyncSplitter::resyncToPacketStart()
{
    ByteQueue& in = buffer();
    const int size = in.size();
    if (size < AsyncFrame::kSyncSize)
        return;
    const uint8_t* p = in.data();
    // With 10 bytes, last is 7, so p[i + 2] stays in range; without a header 8 bytes go and 2
    // remain.
    const int last = size - AsyncFrame::kSyncSize; // last index a header can start at
    int i = 0;
    while (i <= last) {
        const void* hit = std::memchr(p + i, AsyncFrame::kSync0, size_t(last - i + 1));
        if (!hit)
            break;
        i = int(static_cast<const uint8_t*>(hit) - p);
        if (p[i + 1] == AsyncFrame::kSync1 && p[i + 2] == AsyncFrame::kSync2) {
            discard(i);
            return;
        }
        ++i;
    }
    // No header: keep the last bytes, they may begin one.
    discard(last + 1);
}

SplitResult AsyncSplitter::next(IncomingPacket* packet)
{
    ByteQueue& in = buffer();
    for (;;) {
        resyncToPacketStart();
        if (in.size() < AsyncFrame::kFrameOverhead)
            return SplitResult::NeedMore;
        const int n = in.at(AsyncFrame::kLengthOffset);
        const int frameSize = n + AsyncFrame::kFrameOverhead;
        if (in.size() < frameSize)
            return SplitResult::NeedMore;
        const uint8_t* p = in.data();
        const int crc = p[AsyncFrame::kCrcOffset] | (p[AsyncFrame::kCrcOffset + 1] << 8);
        // The CRC also covers the length byte, hence n + 1.
        if (crc16(p + AsyncFrame::kLengthOffset, n + 1) != crc)
            return dropBad(AsyncFrame::kFrameOverhead);
        IncomingPacket::Kind kind;
        // Below n = 2 the frame may end before p[6], so the channel is not read.
        const int channel = n >= 2 ? p[6] : -1;
        if (n < 2 || !IncomingPacket::classify(channel, true, &kind)) {
            skip(frameSize);
            continue;
        }
        if (packet) {
            packet->kind = kind;
            packet->channel = channel;
            packet->seq = p[7];
            packet->data = in.mid(AsyncFrame::kHeaderSize, n - 2);
        }
        in.consume(frameSize);
        return SplitResult::Frame;
    }
}
