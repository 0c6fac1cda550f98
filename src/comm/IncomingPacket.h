#pragma once

#include "comm/StreamPacket.h"

#include <QByteArray>
#include <memory>

struct CommandReply;

// What a splitter answers for one step over its buffer.
enum class SplitResult {
    Frame,    // a complete packet was taken out
    Bad,      // a malformed packet was dropped (and counted)
    NeedMore, // the buffer holds no complete packet yet
};

// One packet from the device on a threaded transport, sorted by its channel.
struct IncomingPacket
{
    enum class Kind { Reply, Log, Ping, RemoteCommand, RawData };

    static constexpr int kReplyChannel = 0;
    static constexpr int kLogChannel = 1;
    static constexpr int kPingChannel = 2;
    static constexpr int kRemoteCommandChannel = 10;
    static constexpr int kFirstRawChannel = 16;
    static constexpr int kRawStreamCount = 8;

    Kind kind = Kind::Reply;
    int channel = 0; // packet channel byte
    int seq = 0;
    QByteArray data;

    // Sorts a packet channel; false for channels that carry nothing for us.
    static bool classify(int channel, bool withPing, Kind* kind);

    // Replies: 1 when the data is exactly "ER", else 0.
    int replyStatus() const;
    std::shared_ptr<CommandReply> toReply() const;
    // Raw data: stream channel - 16; remote commands: stream 10.
    StreamPacket toStream() const;
};
