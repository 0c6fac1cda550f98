#pragma once

#include "comm/FeedThread.h"
#include "comm/StreamPacket.h"

#include <cstdint>

// Turns remote commands into key presses (FeedTarget::feedRemoteKeyPress):
// data = 32-bit command 0x3100, a word not read, the 32-bit key (little-endian).
// Anything else is dropped.
class FeedRemoteCmdThread : public FeedThread<StreamPacket>
{
public:
    static constexpr uint32_t kKeyEventCommand = 0x3100;

    FeedRemoteCmdThread(std::shared_ptr<BlockingQueue<StreamPacket>> queue, std::shared_ptr<FeedTarget> target,
                        int popMs);

protected:
    void deliver(const StreamPacket& packet, FeedTarget& target) override;
};
