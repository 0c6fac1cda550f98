#pragma once

#include "comm/PacketSplitter.h"

// Splits the incoming asynchronous byte stream: re-synchronises on 5A AA A5,
// checks the CRC-16 and sorts packets by channel. Noise before a header is
// discarded; a frame with a bad CRC loses its first six bytes and the search
// for the next header starts again. Good frames of other channels, and frames
// too short for channel and sequence bytes (n < 2), are skipped.
class AsyncSplitter : public PacketSplitter
{
public:
    SplitResult next(IncomingPacket* packet) override;

private:
    void resyncToPacketStart();
};
