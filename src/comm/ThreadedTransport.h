#pragma once

#include "comm/CommTiming.h"
#include "comm/CommTransport.h"

#include <QObject>

#include <memory>

class CommThread;
class FeedLogThread;
class FeedRawDataThread;
class FeedRemoteCmdThread;
class FeedTarget;
class QThread;
class TransportWorker;
struct CommandReply;
struct TransportProfile;
struct TransportQueues;

// A threaded transport as the command thread drives it (Bluetooth serial,
// asynchronous serial or proxy, by its profile). The open starts the worker
// thread and the three feed threads; each request goes to the worker by a
// queued signal and its acknowledgement is awaited with a bound; a reply is
// taken only when it answers the request in flight.
class ThreadedTransport : public QObject, public CommTransport
{
    Q_OBJECT
public:
    // thread: the command thread that drives this transport (its sequence
    // numbers and timing are used); target: where the feed threads deliver.
    ThreadedTransport(const TransportProfile& profile, CommThread* thread, std::shared_ptr<FeedTarget> target);
    ~ThreadedTransport() override;

    CommCmdResultTy open(const QString& portName, int baudRate) override;
    CommCmdResultTy reopen() override;
    CommCmdResultTy send(CommCmd& command) override;
    void stop() override;

signals:
    void openRequest(int requestId, const QString& name, int baudRate);
    void reOpenRequest(int requestId);
    void writeBufferRequest(int requestId, const QByteArray& frame);
    void restartRequest(int requestId);
    void stopRequest();

private:
    void startThreads();
    bool writeFrame(const QByteArray& frame);
    // Waits for the acknowledgement of request requestId; true when it reports success.
    bool awaitAck(int requestId, int waitMs);
    enum class ReplyWait { Reply, TimedOut, LinkLost };
    ReplyWait awaitReply(int seq, int waitMs, std::shared_ptr<CommandReply>* reply);
    bool join(QThread* thread) const;

    const TransportProfile* m_profile;
    CommThread* m_thread;
    const CommTiming m_timing;
    std::shared_ptr<FeedTarget> m_target;
    std::shared_ptr<TransportQueues> m_queues;
    std::unique_ptr<QThread> m_workerThread;
    std::unique_ptr<TransportWorker> m_worker;
    std::unique_ptr<FeedLogThread> m_feedLog;
    std::unique_ptr<FeedRawDataThread> m_feedRawData;
    std::unique_ptr<FeedRemoteCmdThread> m_feedRemoteCmd;
    int m_requestId = 0;
};
