#pragma once

#include "comm/CommCmdResultTy.h"

#include <QString>

class CommCmd;

// A threaded transport as the command thread drives it: made at an open in its
// mode, used until the next open, then stopped and destroyed. All calls come from
// the command thread; each returns exactly one result and every wait inside is
// bounded, so the command thread can always go on.
class CommTransport
{
public:
    virtual ~CommTransport() = default;

    // CCRT_OpenPort or CCRT_OpenPortFailed.
    virtual CommCmdResultTy open(const QString& portName, int baudRate) = 0;
    // CCRT_ReOpenPort or CCRT_ReOpenPortFailed.
    virtual CommCmdResultTy reopen() = 0;
    // Frames the command's payload, writes it, waits for its reply and parses it;
    // CCRT_Timeout when no acknowledged write or no reply came.
    virtual CommCmdResultTy send(CommCmd& command) = 0;
    // Stops the worker and feed threads and joins them; the port is closed when
    // this returns, so another transport may open the same device.
    virtual void stop() = 0;
};
