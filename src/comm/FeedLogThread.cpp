/*
 * Passes log text taken from the queue to the feed target, on this thread; entries holding a null
 * pointer are dropped.
 */
#include "comm/FeedLogThread.h"

FeedLogThread::FeedLogThread(std::shared_ptr<BlockingQueue<std::shared_ptr<QByteArray>>> queue,
                             std::shared_ptr<FeedTarget> target, int popMs)
    : FeedThread(std::move(queue), std::move(target), popMs)
{
    setObjectName(QStringLiteral("FeedLogThread"));
}

void FeedLogThread::deliver(const std::shared_ptr<QByteArray>& text, FeedTarget& target)
{
    if (text)
        target.feedLogData(text);
}
