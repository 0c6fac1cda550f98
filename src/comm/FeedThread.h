#pragma once

#include "comm/BlockingQueue.h"
#include "comm/FeedTarget.h"

#include <QThread>

#include <memory>

// Common loop of the feed threads: until an interruption is requested, take the
// next entry of the queue (waiting at most popMs, so a stop is noticed within
// that time) and hand it to the target. The thread is the queue's only consumer.
template <typename T>
class FeedThread : public QThread
{
public:
    FeedThread(std::shared_ptr<BlockingQueue<T>> queue, std::shared_ptr<FeedTarget> target, int popMs)
        : m_queue(std::move(queue))
        , m_target(std::move(target))
        , m_popMs(popMs)
    {
    }

protected:
    void run() override
    {
        while (!isInterruptionRequested()) {
            T entry;
            if (m_queue && m_queue->popFor(&entry, m_popMs) && m_target)
                deliver(entry, *m_target);
        }
    }

    virtual void deliver(const T& entry, FeedTarget& target) = 0;

private:
    std::shared_ptr<BlockingQueue<T>> m_queue;
    std::shared_ptr<FeedTarget> m_target;
    int m_popMs;
};
