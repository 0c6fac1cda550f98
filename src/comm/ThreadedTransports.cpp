/*
 * Supplies CommThread with a function that builds a ThreadedTransport from the profile row of the
 * requested kind.
 */
#include "comm/ThreadedTransports.h"

#include "comm/FeedTarget.h"
#include "comm/ThreadedTransport.h"
#include "comm/TransportProfile.h"

CommThread::TransportFactory threadedTransportFactory(std::shared_ptr<FeedTarget> target)
{
    // The target is captured by value, so the factory shares its ownership and each transport it
    // makes receives the same one.
    return [target](CommThread::Transport transport, CommThread* thread) -> std::unique_ptr<CommTransport> {
        const TransportProfile* profile = transportProfile(transport);
        if (!profile)
            return nullptr;
        return std::make_unique<ThreadedTransport>(*profile, thread, target);
    };
}

void registerThreadedTransports(std::shared_ptr<FeedTarget> target)
{
    CommThread::setDefaultTransportFactory(threadedTransportFactory(std::move(target)));
}
