/*
 * Drives a device link from the command thread while the input and output happen on a worker
 * thread. open, reopen and send emit numbered requests and block on the ack queue until the
 * matching acknowledgement arrives or the wait ends; send then waits on the separate reply queue.
 * The first open creates the worker and feed threads, and stop takes them down or gives them up.
 * Framing, resends and sequence checks come from the profile.
 */
#include "comm/ThreadedTransport.h"

#include "comm/CommCmd.h"
#include "comm/CommThread.h"
#include "comm/CommandReply.h"
#include "comm/FeedLogThread.h"
#include "comm/FeedRawDataThread.h"
#include "comm/FeedRemoteCmdThread.h"
#include "comm/ThreadJoin.h"
#include "comm/TransportProfile.h"
#include "comm/TransportQueues.h"
#include "comm/TransportWorker.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QThread>

// The profile is held by address and must outlive this object. The timing is copied, so later
// changes to the thread's own values have no effect here.
ThreadedTransport::ThreadedTransport(const TransportProfile& profile, CommThread* thread,
                                     std::shared_ptr<FeedTarget> target)
    : m_profile(&profile)
    , m_thread(thread)
    , m_timing(thread ? thread->timing() : CommTiming::current())
    , m_target(std::move(target))
    , m_queues(std::make_shared<TransportQueues>())
{
}

ThreadedTransport::~ThreadedTransport()
{
    stop();
}

CommCmdResultTy ThreadedTransport::open(const QString& portName, int baudRate)
{
    // The threads survive a failed open, so the next open only sends another request.
    if (!m_workerThread)
        startThreads();
    const int id = ++m_requestId;
    emit openRequest(id, portName, baudRate);
    return awaitAck(id, m_timing.openAckWaitMs) ? CCRT_OpenPort : CCRT_OpenPortFailed;
}

CommCmdResultTy ThreadedTransport::reopen()
{
    // Without a worker nobody would acknowledge, and the wait would run its full length for
    // nothing.
    if (!m_workerThread)
        return CCRT_ReOpenPortFailed;
    const int id = ++m_requestId;
    emit reOpenRequest(id);
    // A proxy reopen may connect again.
    return awaitAck(id, m_timing.openAckWaitMs) ? CCRT_ReOpenPort : CCRT_ReOpenPortFailed;
}

CommCmdResultTy ThreadedTransport::send(CommCmd& command)
{
    if (!command.hasValidRequest()) {
        qDebug() << command.descriptor().name << "request outside its data, not sent";
        return CCRT_InvalidRequest;
    }
    const QByteArray payload = command.payload();
    // A number is drawn only when the profile compares it; otherwise the frame builder gets 0.
    const int seq = m_profile->checksSequence && m_thread ? m_thread->nextSequence() : 0;
    QByteArray frame;
    if (!m_profile->buildFrame(command.channel(), seq, payload, &frame)) {
        qDebug() << "payload too long for transport" << m_profile->name << payload.size() << "bytes";
        return CCRT_InvalidRequest;
    }
    if (m_profile->writeLog)
        qDebug().noquote() << m_profile->writeLog << command.hexForLog(frame, m_profile->payloadOffset);

    // The profile names members of CommTiming and the values come from this object's copy: the
    // async row reads m_timing.asyncReplyWaitMs.
    const int waitMs = m_timing.*(m_profile->replyWaitMs);
    // Counts the extra attempts: 2 allows three writes, while zero or a negative value allows one.
    const int resends = qMax(0, m_timing.*(m_profile->resends));
    // The same bytes (sequence number included) on every attempt.
    for (int attempt = 0; attempt <= resends; ++attempt) {
        // A failed write ends the command at once, without the remaining attempts and without the
        // restart below.
        if (!writeFrame(frame))
            return CCRT_Timeout;
        std::shared_ptr<CommandReply> reply;
        const ReplyWait waited = awaitReply(seq, waitMs, &reply);
        if (waited == ReplyWait::Reply) {
            if (m_profile->replyLog)
                qDebug().noquote() << m_profile->replyLog << reply->seq << reply->data.toHex(' ');
            return command.resultForReply(reply->status, reply->data, 0);
        }
        if (waited == ReplyWait::LinkLost) {
            // No reply can come on a link that is gone, nor would a re-send get out.
            qDebug() << m_profile->name << "link lost while waiting for a reply";
            break;
        }
        if (m_profile->timeoutLog)
            qDebug() << m_profile->timeoutLog;
    }
    // Reached after the last time-out and after a lost link alike. Without sequence numbers, a
    // late reply could pass for the answer to the next command, so the old connection is given up
    // before send returns.
    if (m_profile->restartAfterTimeout) {
        const int id = ++m_requestId;
        emit restartRequest(id);
        // A failed restart shows at the next write (and a reopen connects again).
        awaitAck(id, m_timing.openAckWaitMs);
    }
    return CCRT_Timeout;
}

void ThreadedTransport::stop()
{
    // The worker fills the queues that the feed threads empty, so it is stopped before them.
    if (m_workerThread) {
        // The worker closes its link on its own thread and then ends that thread.
        emit stopRequest();
        if (join(m_workerThread.get())) {
            // The thread has finished, so none of the worker's slots can be running while it is
            // deleted from here.
            m_worker.reset();
            m_workerThread.reset();
        } else {
            // Still blocked somewhere: deleting it now would pull the link from under it.
            qWarning() << m_profile->name << "worker did not stop; left running";
            // The worker holds its own reference to the queues, so they stay valid for it after
            // this object is gone.
            m_worker.release();
            m_workerThread.release();
        }
    }
    QThread* feeds[] = {m_feedLog.get(), m_feedRawData.get(), m_feedRemoteCmd.get()};
    // All are asked to end before the first one is joined, so they wind down side by side and not
    // one after another.
    for (QThread* feed : feeds) {
        if (feed)
            feed->requestInterruption();
    }
    for (QThread* feed : feeds) {
        if (feed && !join(feed))
            qWarning() << feed->objectName() << "did not stop";
    }
    // A reset leaves the pointer null, which makes the release further down a no-op; only a thread
    // still running is really given up.
    if (m_feedLog && m_feedLog->isFinished())
        m_feedLog.reset();
    if (m_feedRawData && m_feedRawData->isFinished())
        m_feedRawData.reset();
    if (m_feedRemoteCmd && m_feedRemoteCmd->isFinished())
        m_feedRemoteCmd.reset();
    // Never deleted while running (a thread that did not stop is left to the process).
    m_feedLog.release();
    m_feedRawData.release();
    m_feedRemoteCmd.release();
}

void ThreadedTransport::startThreads()
{
    m_workerThread = std::make_unique<QThread>();
    m_workerThread->setObjectName(QString::fromLatin1(m_profile->name) + QStringLiteral(" worker"));
    m_worker.reset(m_profile->makeWorker(m_queues, m_timing));
    m_worker->moveToThread(m_workerThread.get());
    // Queued connections run the slots on the worker's thread in the order of the emits, so a
    // write cannot overtake the open before it.
    connect(this, &ThreadedTransport::openRequest, m_worker.get(), &TransportWorker::on_openRequest,
            Qt::QueuedConnection);
    connect(this, &ThreadedTransport::reOpenRequest, m_worker.get(), &TransportWorker::on_reOpenRequest,
            Qt::QueuedConnection);
    connect(this, &ThreadedTransport::writeBufferRequest, m_worker.get(), &TransportWorker::on_writeBuffer,
            Qt::QueuedConnection);
    connect(this, &ThreadedTransport::restartRequest, m_worker.get(), &TransportWorker::on_restartRequest,
            Qt::QueuedConnection);
    connect(this, &ThreadedTransport::stopRequest, m_worker.get(), &TransportWorker::on_stopRequest,
            Qt::QueuedConnection);
    // Requests emitted before the event loop is up wait in its queue, so open can emit right after
    // this returns.
    m_workerThread->start();

    // Aliases: each feed thread keeps all the queues alive, not just its own.
    m_feedLog = std::make_unique<FeedLogThread>(
        std::shared_ptr<BlockingQueue<std::shared_ptr<QByteArray>>>(m_queues, &m_queues->log), m_target,
        m_timing.feedPopMs);
    m_feedRawData = std::make_unique<FeedRawDataThread>(
        std::shared_ptr<BlockingQueue<StreamPacket>>(m_queues, &m_queues->rawData), m_target, m_timing.feedPopMs);
    m_feedRemoteCmd = std::make_unique<FeedRemoteCmdThread>(
        std::shared_ptr<BlockingQueue<StreamPacket>>(m_queues, &m_queues->remoteCmd), m_target,
        m_timing.feedPopMs);
    m_feedLog->start();
    m_feedRawData->start();
    m_feedRemoteCmd->start();
}

// A missing acknowledgement counts as a failed write, although the worker may still get to the
// frame later.
bool ThreadedTransport::writeFrame(const QByteArray& frame)
{
    const int id = ++m_requestId;
    emit writeBufferRequest(id, frame);
    if (awaitAck(id, m_timing.ackWaitMs))
        return true;
    qDebug() << m_profile->name << "write failed";
    return false;
}

bool ThreadedTransport::awaitAck(int requestId, int waitMs)
{
    // One deadline covers the whole loop, so outdated acknowledgements use up the wait and do not
    // extend it. If request 7 timed out, request 8 may pop the answer to 7 first, discard it and
    // wait on with the time left.
    QDeadlineTimer deadline(qMax(0, waitMs));
    for (;;) {
        std::shared_ptr<CommandReply> ack;
        if (!m_queues->ack.popFor(&ack, int(deadline.remainingTime())))
            return false;
        // An earlier request's acknowledgement that came after its wait ended.
        if (ack && ack->seq == requestId)
            return ack->status == CommandReply::kStatusOk;
    }
}

ThreadedTransport::ReplyWait ThreadedTransport::awaitReply(int seq, int waitMs,
                                                           std::shared_ptr<CommandReply>* reply)
{
    // A reply with another sequence number gives a fresh wait, but a run of them
    // cannot hold the command beyond twice the wait.
    QDeadlineTimer limit(2 * qint64(qMax(0, waitMs)));
    int remaining = waitMs;
    for (;;) {
        std::shared_ptr<CommandReply> r;
        if (!m_queues->reply.popFor(&r, remaining))
            return ReplyWait::TimedOut;
        if (!r)
            continue;
        // The notice carries no request's sequence number, so it must be tested before the
        // comparison below could discard it.
        if (r->status == CommandReply::kStatusLinkLost)
            return ReplyWait::LinkLost;
        // Only the low byte is compared: request 257 accepts a reply numbered 1.
        if (!m_profile->checksSequence || (r->seq & 0xFF) == (seq & 0xFF)) {
            *reply = std::move(r);
            return ReplyWait::Reply;
        }
        if (m_profile->mismatchLog)
            qDebug().noquote() << m_profile->mismatchLog << r->seq << ", required:" << (seq & 0xFF);
        // With a wait of 1000 ms, a mismatch at 900 ms gives another full 1000. One more at 1800
        // ms leaves the smaller of 1000 and 200, so the command ends at 2000 ms.
        remaining = int(qMin<qint64>(waitMs, limit.remainingTime()));
        if (remaining <= 0)
            return ReplyWait::TimedOut;
    }
}

bool ThreadedTransport::join(QThread* thread) const
{
    return joinThread(thread, m_timing.workerJoinStepMs, m_timing.workerJoinMaxMs);
}
