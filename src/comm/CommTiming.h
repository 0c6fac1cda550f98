#pragma once

// The fixed waits of the threaded transports, in one place so that a test can
// shorten them. (On the synchronous link each command's own time-out rules.)
// A CommThread copies the values current when it is constructed and hands that
// copy to its transports, so changing them never races a running link.
struct CommTiming
{
    // Threaded transports: wait per attempt and re-sends after the first attempt.
    int bluetoothReplyWaitMs = 3000;
    int bluetoothResends = 3;
    int asyncReplyWaitMs = 1000;
    int asyncResends = 3;
    int proxyReplyWaitMs = 10000;
    int proxyResends = 0;
    int ackWaitMs = 5000;            // acknowledgement of a write or reopen request
    int openAckWaitMs = 10000;       // acknowledgement of an open request (the proxy may wait to connect)
    int workerWriteWaitMs = 3000;    // a worker waits this long for its bytes to be written
    int proxyConnectWaitMs = 3000;   // a proxy open waits this long for the server
    int workerJoinStepMs = 200;      // stopping a worker or feed thread: wait in steps of this ...
    int workerJoinMaxMs = 5000;      // ... for at most this long
    int feedPopMs = 500;             // feed threads look at their stop flag this often

    // The values new command threads and workers take. Thread-safe.
    static CommTiming current();
    static void setCurrent(const CommTiming& timing);
};
