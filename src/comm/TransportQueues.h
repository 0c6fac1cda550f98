#pragma once

#include "comm/BlockingQueue.h"
#include "comm/CommandReply.h"
#include "comm/StreamPacket.h"

#include <QByteArray>
#include <memory>

// The queues between a transport worker, the command thread and the feed
// threads. Shared by pointer so that none of them outlives the queues.
// Acknowledgements and device replies travel apart: an acknowledgement can
// never be taken for a reply, nor a reply for an acknowledgement.
struct TransportQueues
{
    // One per open, reopen or write request; seq holds the request's number.
    BlockingQueue<std::shared_ptr<CommandReply>> ack;
    // Device replies (seq: the packet's sequence number, 0 on the proxy).
    BlockingQueue<std::shared_ptr<CommandReply>> reply;
    BlockingQueue<std::shared_ptr<QByteArray>> log;
    BlockingQueue<StreamPacket> rawData;
    BlockingQueue<StreamPacket> remoteCmd;
};
