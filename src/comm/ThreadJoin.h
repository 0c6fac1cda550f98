#pragma once

#include <QDeadlineTimer>
#include <QThread>

// Waits for a thread that was asked to end, in steps of stepMs, at most maxMs.
// False when it is still running then (the caller must not delete it).
inline bool joinThread(QThread* thread, int stepMs, int maxMs)
{
    if (!thread)
        return true;
    QDeadlineTimer deadline(maxMs > 0 ? maxMs : 0);
    while (!thread->wait(unsigned(stepMs > 0 ? stepMs : 1))) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}
