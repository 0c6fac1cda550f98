#pragma once

#include "comm/CommTiming.h"

#include <QObject>
#include <QString>

#include <memory>

class PacketSplitter;
class QIODevice;
struct IncomingPacket;
struct TransportQueues;

// The part of a threaded transport that lives on its own thread: owns the link
// (serial port or local socket, made and destroyed on that thread), writes the
// frames it is given and sorts what comes in onto the queues. Reached only by
// queued calls of its slots; every request is answered by exactly one
// acknowledgement carrying the request's number.
class TransportWorker : public QObject
{
    Q_OBJECT
public:
    TransportWorker(std::shared_ptr<TransportQueues> queues, const CommTiming& timing,
                    std::unique_ptr<PacketSplitter> splitter);
    ~TransportWorker() override;

public slots:
    void on_openRequest(int requestId, const QString& name, int baudRate);
    void on_reOpenRequest(int requestId);
    void on_writeBuffer(int requestId, const QByteArray& frame);
    // After a command got no reply: a link without sequence numbers starts a
    // fresh connection, so that a late answer can never meet the next request.
    void on_restartRequest(int requestId);
    // Closes and destroys the link, then ends the thread's event loop.
    void on_stopRequest();
    // Takes everything the link has and splits it into packets.
    void on_readReady();

protected:
    virtual bool openLink(const QString& name, int baudRate) = 0;
    virtual bool reopenLink() = 0;
    virtual void closeLink() = 0;
    virtual bool restartLink() { return true; }
    // The open link, or nullptr.
    virtual QIODevice* link() const = 0;
    // Whether the link can still carry a reply.
    virtual bool linkUp() const;
    // Pushes pending output out; false when it is not written within waitMs.
    virtual bool flushLink(int waitMs);
    // A malformed packet was dropped.
    virtual void packetRejected() {}
    virtual void logIncoming(const QByteArray& bytes) { Q_UNUSED(bytes) }

    const CommTiming& timing() const { return m_timing; }
    void clearReceiveBuffer();
    // The link closed or failed: a command waiting for its reply learns it at
    // once instead of at the end of its reply wait. Harmless when none waits.
    void linkLost();

private:
    void acknowledge(int requestId, bool ok);
    void route(const IncomingPacket& packet);
    void dropStaleReplies();

    std::shared_ptr<TransportQueues> m_queues;
    const CommTiming m_timing;
    std::unique_ptr<PacketSplitter> m_splitter;
    // A write was acknowledged and its reply has not come yet.
    bool m_replyAwaited = false;
    bool m_reading = false;
};
