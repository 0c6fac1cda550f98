/*
 * Binds the common feed loop to shared log text: the base class does the waiting and stopping, and
 * calls deliver for each entry.
 */
#pragma once

#include "comm/FeedThread.h"

#include <QByteArray>

// Re-emits device log text (FeedTarget::feedLogData).
class FeedLogThread : public FeedThread<std::shared_ptr<QByteArray>>
{
public:
    FeedLogThread(std::shared_ptr<BlockingQueue<std::shared_ptr<QByteArray>>> queue,
                  std::shared_ptr<FeedTarget> target, int popMs);

protected:
    void deliver(const std::shared_ptr<QByteArray>& text, FeedTarget& target) override;
};
