#pragma once

#include "comm/CommThread.h"

#include <memory>

class FeedTarget;

// The factory of the three threaded transports (Bluetooth serial, asynchronous
// serial, proxy); their feed threads deliver to target (may be null: the
// unsolicited data is then drained and dropped).
CommThread::TransportFactory threadedTransportFactory(std::shared_ptr<FeedTarget> target);

// Makes that factory the one every new CommThread starts with. Call before the
// command thread is created, or give an existing one the factory with
// CommThread::setTransportFactory(threadedTransportFactory(target)).
void registerThreadedTransports(std::shared_ptr<FeedTarget> target);
