/*
 * Decodes remote-command packets from the queue and forwards key events to the target, dropping
 * the rest.
 */
#include "comm/FeedRemoteCmdThread.h"

#include "platform/ByteReader.h"

FeedRemoteCmdThread::FeedRemoteCmdThread(std::shared_ptr<BlockingQueue<StreamPacket>> queue,
                                         std::shared_ptr<FeedTarget> target, int popMs)
    : FeedThread(std::move(queue), std::move(target), popMs)
{
    setObjectName(QStringLiteral("FeedRemoteCmdThread"));
}

void FeedRemoteCmdThread::deliver(const StreamPacket& packet, FeedTarget& target)
{
    if (packet.stream != StreamPacket::kRemoteCommandStream || !packet.data)
        return;
    ByteReader r(*packet.data);
    const uint32_t command = r.u32();
    r.skip(4);
    // Bytes 00 31 00 00, four skipped bytes, then 05 00 00 00 give key 5. The three steps need 12
    // bytes, and ok is tested once after them.
    const int32_t key = r.i32();
    if (r.ok() && command == kKeyEventCommand)
        target.feedRemoteKeyPress(StreamPacket::kRemoteCommandStream, key);
}
