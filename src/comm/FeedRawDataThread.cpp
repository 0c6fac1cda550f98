/*
 * Passes raw-data packets to the feed target with their stream number, on this thread; packets
 * with a null data pointer are dropped.
 */
#include "comm/FeedRawDataThread.h"

FeedRawDataThread::FeedRawDataThread(std::shared_ptr<BlockingQueue<StreamPacket>> queue,
                                     std::shared_ptr<FeedTarget> target, int popMs)
    : FeedThread(std::move(queue), std::move(target), popMs)
{
    setObjectName(QStringLiteral("FeedRawDataThread"));
}

void FeedRawDataThread::deliver(const StreamPacket& packet, FeedTarget& target)
{
    if (packet.data)
        target.feedRawData(packet.stream, packet.data);
}
