#pragma once

#include <memory>

class CommCmd;

// Where the controller hands its commands, one at a time, and whose transport
// switches it forwards. The command thread in production (CommThreadSink); a
// recording sink in tests, which then feeds results back through
// GlobalModel::infoResult itself.
class CommandSink
{
public:
    virtual ~CommandSink() = default;

    virtual void pushCommand(std::shared_ptr<CommCmd> command) = 0;

    virtual void setBluetoothSerial(bool on) = 0;
    virtual void setAsyncSerial(bool on) = 0;
    virtual void setProxyMode(bool on) = 0;
    virtual bool isBluetoothSerial() const = 0;
    virtual bool isAsyncSerial() const = 0;
    virtual bool isProxyMode() const = 0;
};
