/*
 * Holds the process-wide timing values behind one mutex; both directions copy the whole struct
 * under the lock, so no reader gets a mixed set.
 */
#include "comm/CommTiming.h"

#include <mutex>

namespace {
std::mutex& timingMutex()
{
    static std::mutex mutex;
    return mutex;
}
CommTiming& currentTiming()
{
    static CommTiming timing;
    return timing;
}
} // namespace

CommTiming CommTiming::current()
{
    std::lock_guard<std::mutex> lock(timingMutex());
    return currentTiming();
}

void CommTiming::setCurrent(const CommTiming& timing)
{
    std::lock_guard<std::mutex> lock(timingMutex());
    currentTiming() = timing;
}
