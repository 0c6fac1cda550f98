#pragma once

#include <QByteArray>
#include <memory>

// Where the feed threads hand the device's unsolicited data. Called on the feed
// threads themselves, so an implementation must be safe to call from any thread
// (FeedRelay re-emits everything as signals, which reach GUI receivers queued).
class FeedTarget
{
public:
    virtual ~FeedTarget() = default;

    // One piece of device log text.
    virtual void feedLogData(std::shared_ptr<QByteArray> text) = 0;
    // One raw-data packet of stream 0..7.
    virtual void feedRawData(int stream, std::shared_ptr<QByteArray> data) = 0;
    // A remote key event; channel is the remote-command stream (10).
    virtual void feedRemoteKeyPress(int channel, int key) = 0;
};
