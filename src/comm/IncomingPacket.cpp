/*
 * Sorts packets by channel number and converts them into the replies and stream packets that other
 * threads consume.
 */
#include "comm/IncomingPacket.h"

#include "comm/CommandReply.h"

bool IncomingPacket::classify(int channel, bool withPing, Kind* kind)
{
    Kind k;
    if (channel == kReplyChannel)
        k = Kind::Reply;
    else if (channel == kLogChannel)
        k = Kind::Log;
    else if (channel == kPingChannel && withPing)
        k = Kind::Ping;
    else if (channel == kRemoteCommandChannel)
        k = Kind::RemoteCommand;
    else if (channel >= kFirstRawChannel && channel < kFirstRawChannel + kRawStreamCount)
        k = Kind::RawData;
    else
        return false;
    // A null kind just asks whether the channel is known; for an unknown channel the caller's
    // value stays untouched.
    if (kind)
        *kind = k;
    return true;
}

int IncomingPacket::replyStatus() const
{
    // The size test comes first, so at is never called out of range; "ERR" or "er" counts as an
    // ordinary reply.
    return data.size() == 2 && data.at(0) == 'E' && data.at(1) == 'R' ? CommandReply::kStatusUnknownCommand
                                                                     : CommandReply::kStatusOk;
}

std::shared_ptr<CommandReply> IncomingPacket::toReply() const
{
    auto reply = std::make_shared<CommandReply>();
    reply->seq = seq;
    reply->status = replyStatus();
    reply->data = data;
    return reply;
}

StreamPacket IncomingPacket::toStream() const
{
    StreamPacket packet;
    // Channel 19 gives stream 3. Any kind other than RawData gets the remote-command stream, so
    // kind must be set before this call.
    packet.stream = kind == Kind::RawData ? channel - kFirstRawChannel : StreamPacket::kRemoteCommandStream;
    packet.data = std::make_shared<QByteArray>(data);
    return packet;
}
