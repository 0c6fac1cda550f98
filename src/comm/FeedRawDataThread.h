/*
 * Binds the common feed loop to stream packets; the base class pops them and calls deliver, which
 * adds only the forwarding.
 */
#pragma once

#include "comm/FeedThread.h"
#include "comm/StreamPacket.h"

// Re-emits raw-data packets with their stream (FeedTarget::feedRawData).
class FeedRawDataThread : public FeedThread<StreamPacket>
{
public:
    FeedRawDataThread(std::shared_ptr<BlockingQueue<StreamPacket>> queue, std::shared_ptr<FeedTarget> target,
                      int popMs);

protected:
    void deliver(const StreamPacket& packet, FeedTarget& target) override;
};
