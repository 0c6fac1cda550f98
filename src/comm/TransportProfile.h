#pragma once

#include "comm/CommThread.h"
#include "comm/CommTiming.h"

#include <QByteArray>
#include <memory>

class TransportWorker;
struct TransportQueues;

// What sets the three threaded transports apart; ThreadedTransport reads one
// row and does the rest the same way for all.
struct TransportProfile
{
    CommThread::Transport transport;
    const char* name;
    // Frames the payload; false when it does not fit (nothing may be written then).
    bool (*buildFrame)(int channel, int seq, const QByteArray& payload, QByteArray* frame);
    // Where the payload starts in a frame (for the dump without the password).
    int payloadOffset;
    TransportWorker* (*makeWorker)(std::shared_ptr<TransportQueues> queues, const CommTiming& timing);
    int CommTiming::*replyWaitMs;
    int CommTiming::*resends;
    // Replies echo the request's sequence number; others are dropped.
    bool checksSequence;
    // No sequence numbers: after a time-out the link is restarted instead.
    bool restartAfterTimeout;
    // Diagnostics; nullptr: not logged.
    const char* writeLog;
    const char* replyLog;
    const char* mismatchLog;
    const char* timeoutLog;
};

// The row of a threaded transport; nullptr for the synchronous link.
const TransportProfile* transportProfile(CommThread::Transport transport);
