/*
 * Plays the device end of the exchange for a controller. The loop walks the sink's list with a
 * cursor kept between calls, takes each result from the test's hook, the command itself or the
 * simulated state, and reports it to the controller, which may push further commands and so keep
 * the loop going.
 */
#include "support/LifecycleCommandDevice.h"

#include "comm/CommCmd.h"
#include "devsim/DeviceProfile.h"
#include "support/CtrlTestModel.h"

#include <QtEndian>

namespace {

qint32 wordAt(const QByteArray& payload, int index)
{
    // A 4-byte payload holds word 0 only; index 1 needs 8 bytes and reads as 0 here.
    if (payload.size() < (index + 1) * 4)
        return 0;
    return qFromLittleEndian<qint32>(payload.constData() + index * 4);
}

} // namespace

LifecycleCommandDevice::LifecycleCommandDevice()
{
    devsim::DeviceProfile::apply(QStringLiteral("standard"), state);
    // The controller tests build no effect panels, so the effects configuration file the
    // standard device carries could not be applied: these devices come without it.
    state.channel(6).files.remove(2);
}

QString LifecycleCommandDevice::label(const CommCmd& cmd, const QByteArray& payload)
{
    switch (cmd.kind()) {
    case CommCmdKind::OpenPort:
        return QStringLiteral("open");
    case CommCmdKind::ReOpenPort:
        return QStringLiteral("reopen");
    case CommCmdKind::Noop:
        return QStringLiteral("noop");
    default:
        break;
    }
    const qint32 w0 = wordAt(payload, 0);
    switch (cmd.kind()) {
    case CommCmdKind::SendBuffer:
        // Base 16: payload bytes 01 10 00 00 read as 0x1001 and give "w1001".
        return QStringLiteral("w%1").arg(w0, 0, 16);
    case CommCmdKind::QueryFileSize:
    case CommCmdKind::QueryFileContent:
    case CommCmdKind::ChangeMode:
        return QStringLiteral("%1:%2").arg(w0).arg(wordAt(payload, 1));
    default:
        return QString::number(w0);
    }
}

int LifecycleCommandDevice::run(CtrlTestModel& model, int maxSteps)
{
    int steps = 0;
    while (steps < maxSteps && m_next < model.sink().pushed.size()) {
        // Copied, not referenced: infoResult can push more commands, and the vector may then move
        // its elements.
        const std::shared_ptr<CommCmd> cmd = model.sink().pushed[m_next++];
        ++steps;
        // Built once: the poll kinds count their builds.
        const QByteArray payload = cmd->payload();
        words << label(*cmd, payload);
        // This is what the controller receives when intercept returns true without setting a
        // result.
        CommCmdResultTy result = CCRT_Noop;
        if (intercept && intercept(*cmd, &result)) {
            // answered as the test says
        } else if (cmd->kind() == CommCmdKind::OpenPort || cmd->kind() == CommCmdKind::ReOpenPort
                   || cmd->kind() == CommCmdKind::Noop) {
            result = cmd->successResult();
        } else {
            const QByteArray reply = state.execute(quint32(cmd->channel()), payload);
            result = cmd->resultForReply(reply == "ER" ? 1 : 0, reply, 0);
        }
        model.infoResult(result, cmd);
    }
    return steps;
}
