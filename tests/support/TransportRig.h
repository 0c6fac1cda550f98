#pragma once

// Shared by the threaded-transport tests: a real CommThread with the threaded
// transports registered, a feed relay, and a recorder of everything they emit.
#include "comm/CommCmd.h"
#include "comm/CommThread.h"
#include "comm/CommTiming.h"
#include "comm/FeedRelay.h"
#include "comm/ThreadedTransports.h"
#include "devsim/SimulatedDevice.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPair>

#include <memory>

namespace transportrig {

// Short fixed waits, so a test never sits through the device's real ones.
inline CommTiming shortTiming()
{
    CommTiming t;
    t.bluetoothReplyWaitMs = 400;
    t.asyncReplyWaitMs = 400;
    t.proxyReplyWaitMs = 400;
    t.ackWaitMs = 3000;
    t.openAckWaitMs = 4000;
    t.workerWriteWaitMs = 500;
    t.proxyConnectWaitMs = 1000;
    t.workerJoinStepMs = 50;
    t.workerJoinMaxMs = 5000;
    t.feedPopMs = 50;
    return t;
}

inline devsim::Transport deviceTransport(CommThread::Transport t)
{
    switch (t) {
    case CommThread::Transport::Sync:
        return devsim::Transport::Sync;
    case CommThread::Transport::Bluetooth:
        return devsim::Transport::Bluetooth;
    case CommThread::Transport::Async:
        return devsim::Transport::Async;
    case CommThread::Transport::Proxy:
        return devsim::Transport::Proxy;
    }
    return devsim::Transport::Sync;
}

// Sets the flags the way the connection panel does.
inline void selectTransport(CommThread& thread, CommThread::Transport t)
{
    thread.setProxyMode(t == CommThread::Transport::Proxy);
    thread.setBluetoothSerial(t == CommThread::Transport::Bluetooth);
    thread.setAsyncSerial(t == CommThread::Transport::Async);
}

struct Outcome
{
    int result;
    std::shared_ptr<CommCmd> command;
};

// Collects, on the test thread, what the command thread and the feed relay emit.
class Recorder : public QObject
{
public:
    Recorder(CommThread* thread, FeedRelay* relay)
    {
        connect(thread, &CommThread::infoResult, this,
                [this](CommCmdResultTy result, std::shared_ptr<CommCmd> command) {
                    outcomes.append({int(result), command});
                },
                Qt::QueuedConnection);
        connect(relay, &FeedRelay::logData, this,
                [this](std::shared_ptr<QByteArray> text) { logs.append(text ? *text : QByteArray("<null>")); },
                Qt::QueuedConnection);
        connect(relay, &FeedRelay::rawData, this,
                [this](int stream, std::shared_ptr<QByteArray> data) {
                    raw.append({stream, data ? *data : QByteArray("<null>")});
                },
                Qt::QueuedConnection);
        connect(relay, &FeedRelay::remoteKeyPress, this,
                [this](int channel, int key) { keys.append({channel, key}); }, Qt::QueuedConnection);
    }
    QList<int> results() const
    {
        QList<int> out;
        for (const Outcome& o : outcomes)
            out.append(o.result);
        return out;
    }

    QList<Outcome> outcomes;
    QByteArrayList logs;
    QList<QPair<int, QByteArray>> raw;
    QList<QPair<int, int>> keys;
};

// One command thread with the threaded transports delivering to a relay.
// Declared last in a test so that it goes first: the thread stops and joins its
// transport before the device disappears.
class Rig
{
public:
    enum class Factory { PerThread, Registered };

    // Registered: the threaded transports become every new thread's default,
    // as the program does at start-up (undone when the rig goes).
    explicit Rig(Factory factory = Factory::PerThread, const CommTiming& timing = shortTiming())
        : relay(std::make_shared<FeedRelay>())
        , m_registered(factory == Factory::Registered)
    {
        CommTiming::setCurrent(timing);
        if (m_registered)
            registerThreadedTransports(relay);
        thread = std::make_unique<CommThread>();
        if (!m_registered)
            thread->setTransportFactory(threadedTransportFactory(relay));
        recorder = std::make_unique<Recorder>(thread.get(), relay.get());
        thread->start();
    }
    ~Rig()
    {
        recorder.reset();
        thread.reset();
        if (m_registered)
            CommThread::setDefaultTransportFactory(CommThread::TransportFactory());
    }

    std::shared_ptr<FeedRelay> relay;
    std::unique_ptr<CommThread> thread;
    std::unique_ptr<Recorder> recorder;

private:
    bool m_registered;
};

} // namespace transportrig
