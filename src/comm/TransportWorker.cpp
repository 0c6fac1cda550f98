/*
 * Runs the device side of a link on the worker thread. Each open, reopen, write or restart request
 * produces one acknowledgement; arriving bytes go through the splitter, and route sorts the
 * packets into the queues. m_replyAwaited is set after a successful write and tells linkLost
 * whether a command still needs a notice. Subclasses supply the device and the ways to open and
 * close it.
 */
#include "comm/TransportWorker.h"

#include "comm/IncomingPacket.h"
#include "comm/PacketSplitter.h"
#include "comm/TransportQueues.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QThread>

TransportWorker::TransportWorker(std::shared_ptr<TransportQueues> queues, const CommTiming& timing,
                                 std::unique_ptr<PacketSplitter> splitter)
    : m_queues(std::move(queues))
    , m_timing(timing)
    , m_splitter(std::move(splitter))
{
}

TransportWorker::~TransportWorker() = default;

void TransportWorker::on_openRequest(int requestId, const QString& name, int baudRate)
{
    // No wait survives a request of the command thread: it has stopped waiting.
    m_replyAwaited = false;
    acknowledge(requestId, openLink(name, baudRate));
}

void TransportWorker::on_reOpenRequest(int requestId)
{
    m_replyAwaited = false;
    acknowledge(requestId, reopenLink());
}

void TransportWorker::on_writeBuffer(int requestId, const QByteArray& frame)
{
    m_replyAwaited = false;
    QIODevice* device = link();
    if (!device || !device->isOpen()) {
        acknowledge(requestId, false);
        return;
    }
    // Whatever came in before this request cannot be its answer.
    on_readReady();
    // Must follow the read above: emptying the queue first would let an old reply, still unread in
    // the device, be queued afterwards.
    dropStaleReplies();
    const qint64 written = device->write(frame);
    // A short write and bytes still unsent at the deadline both count as failure.
    const bool ok = written == frame.size() && flushLink(m_timing.workerWriteWaitMs);
    // Set before the link check, because linkLost posts its notice only while a reply is awaited.
    m_replyAwaited = ok;
    // Lost while the bytes went out: its notice may have come before the wait began.
    if (ok && !linkUp())
        linkLost();
    acknowledge(requestId, ok);
}

void TransportWorker::on_restartRequest(int requestId)
{
    m_replyAwaited = false;
    acknowledge(requestId, restartLink());
}

void TransportWorker::on_stopRequest()
{
    m_replyAwaited = false;
    closeLink();
    // Ending the event loop is the only answer to a stop: the transport joins the thread and
    // awaits no acknowledgement.
    QThread::currentThread()->quit();
}

void TransportWorker::on_readReady()
{
    QIODevice* device = link();
    // Not again from within a rejected packet's handling (it may drop the link).
    if (m_reading || !device || !device->isOpen())
        return;
    const QByteArray bytes = device->readAll();
    if (bytes.isEmpty())
        return;
    logIncoming(bytes);
    m_splitter->append(bytes);
    m_reading = true;
    IncomingPacket packet;
    for (;;) {
        const SplitResult step = m_splitter->next(&packet);
        if (step == SplitResult::NeedMore)
            break;
        // A rejected packet does not end the loop; only NeedMore does, so one arrival can yield
        // several packets.
        if (step == SplitResult::Bad)
            packetRejected();
        else
            route(packet);
    }
    m_reading = false;
}

bool TransportWorker::linkUp() const
{
    const QIODevice* device = link();
    return device && device->isOpen();
}

bool TransportWorker::flushLink(int waitMs)
{
    QIODevice* device = link();
    if (!device)
        return false;
    QDeadlineTimer deadline(waitMs);
    while (device->bytesToWrite() > 0) {
        // All waits share one deadline, and a wait that fails for another reason ends the flush
        // too. With nothing pending the loop is skipped and the flush succeeds even with a wait of
        // 0.
        if (deadline.hasExpired() || !device->waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

void TransportWorker::clearReceiveBuffer()
{
    m_splitter->clear();
}

void TransportWorker::linkLost()
{
    // A reply that came just before the end still answers the command.
    QIODevice* device = link();
    if (device && device->bytesAvailable() > 0)
        on_readReady();
    // The read above may have routed the reply and cleared the flag, and then no notice is due.
    // Clearing it below also keeps a second report of the same loss from queueing another notice.
    if (!m_replyAwaited)
        return;
    m_replyAwaited = false;
    auto lost = std::make_shared<CommandReply>();
    lost->status = CommandReply::kStatusLinkLost;
    m_queues->reply.push(std::move(lost));
}

void TransportWorker::acknowledge(int requestId, bool ok)
{
    // Failures are acknowledged as well, so the command thread need not sit out its wait.
    auto ack = std::make_shared<CommandReply>();
    ack->seq = requestId;
    ack->status = ok ? CommandReply::kStatusOk : CommandReply::kStatusWriteFailed;
    m_queues->ack.push(std::move(ack));
}

void TransportWorker::route(const IncomingPacket& packet)
{
    switch (packet.kind) {
    case IncomingPacket::Kind::Reply:
        m_replyAwaited = false;
        m_queues->reply.push(packet.toReply());
        break;
    case IncomingPacket::Kind::Log:
        m_queues->log.push(std::make_shared<QByteArray>(packet.data));
        break;
    case IncomingPacket::Kind::Ping:
        qDebug() << "recv ping";
        break;
    case IncomingPacket::Kind::RemoteCommand:
        m_queues->remoteCmd.push(packet.toStream());
        break;
    case IncomingPacket::Kind::RawData:
        m_queues->rawData.push(packet.toStream());
        break;
    }
}

void TransportWorker::dropStaleReplies()
{
    std::shared_ptr<CommandReply> stale;
    // A wait of 0 takes only what is already queued. Old loss notices must go too, or the next
    // command would end as a lost link although the link is up again.
    while (m_queues->reply.popFor(&stale, 0)) {
        if (stale && stale->status == CommandReply::kStatusLinkLost)
            qDebug() << "drop stale notice of a lost link";
        else if (stale)
            qDebug() << "drop stale reply: seq" << stale->seq << stale->data.toHex(' ');
    }
}
