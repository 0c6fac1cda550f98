#pragma once

#include "model/CommandSink.h"

// Takes every command and drops it: a controller with no device behind it, for
// offline work on files (benchmarks and fuzz harnesses of the loaders).
class NullCommandSink : public CommandSink
{
public:
    void pushCommand(std::shared_ptr<CommCmd>) override {}
    void setBluetoothSerial(bool) override {}
    void setAsyncSerial(bool) override {}
    void setProxyMode(bool) override {}
    bool isBluetoothSerial() const override { return false; }
    bool isAsyncSerial() const override { return false; }
    bool isProxyMode() const override { return false; }
};
