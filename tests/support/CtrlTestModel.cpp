/*
 * Lets a test stand in for the command thread: commands collect in a recording sink, and the
 * newest is answered by hand or the whole exchange is run against a simulated device.
 */
#include "support/CtrlTestModel.h"

#include "comm/CommCmd.h"
#include "support/LifecycleCommandDevice.h"

CtrlTestModel::CtrlTestModel() : CtrlTestModel(new RecordingCommandSink) {}

// The base owns the sink; the test keeps a view of it.
CtrlTestModel::CtrlTestModel(RecordingCommandSink* sink)
    : GlobalModel(std::unique_ptr<CommandSink>(sink)), m_recorder(sink)
{
}

std::shared_ptr<CommCmd> CtrlTestModel::lastPushed() const
{
    return m_recorder->pushed.empty() ? nullptr : m_recorder->pushed.back();
}

void CtrlTestModel::completeInFlight()
{
    const std::shared_ptr<CommCmd> cmd = lastPushed();
    if (cmd)
        infoResult(cmd->successResult(), cmd);
}

void CtrlTestModel::openAndHold(int channel)
{
    openPort(channel, QStringLiteral("/dev/ttyTEST0"), 115200);
}

bool CtrlTestModel::openIdle(int channel)
{
    openAndHold(channel);
    // A new device reads the sink from its first entry, so commands pushed before this open would
    // be answered too.
    LifecycleCommandDevice device;
    device.run(*this);
    return inFlight() == 0 && pendingCommands().empty();
}

QByteArray payloadOf(const std::shared_ptr<CommCmd>& cmd)
{
    return cmd ? cmd->payload() : QByteArray();
}
