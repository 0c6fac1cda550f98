/*
 * Lets the controller drive the command thread through the sink interface alone.
 */
#pragma once

#include "model/CommandSink.h"

class CommThread;

// The production sink: forwards to the command thread (not owned).
class CommThreadSink : public CommandSink
{
public:
    explicit CommThreadSink(CommThread* thread) : m_thread(thread) {}

    void pushCommand(std::shared_ptr<CommCmd> command) override;
    void setBluetoothSerial(bool on) override;
    void setAsyncSerial(bool on) override;
    void setProxyMode(bool on) override;
    bool isBluetoothSerial() const override;
    bool isAsyncSerial() const override;
    bool isProxyMode() const override;

private:
    // GlobalModel deletes the thread in its destructor body, before its sink member goes, so a
    // destructor added here must not use this pointer.
    CommThread* m_thread = nullptr;
};
