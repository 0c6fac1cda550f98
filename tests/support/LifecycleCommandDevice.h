#pragma once

#include "comm/CommCmdResultTy.h"
#include "devsim/DeviceState.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>

class CommCmd;
class CtrlTestModel;

// The simulated firmware at command level, for controller tests without a
// link: each command the controller hands to its recording sink is answered by
// the device state, its reply read by the command's own parser, and the result
// fed back through infoResult, as the command thread would.
struct LifecycleCommandDevice
{
    LifecycleCommandDevice();

    devsim::DeviceState state;
    // Return true (and set *result) to answer a command with that result
    // instead of asking the device (silence, a transport failure).
    std::function<bool(const CommCmd& cmd, CommCmdResultTy* result)> intercept;
    // One label per answered command: "open", "reopen", "noop", "w1001" for a
    // group write, else the command word, with ":arg" for the file queries and
    // the mode change ("11:18", "12:18", "14:0").
    QStringList words;

    // Answers what the controller hands over until nothing is left or maxSteps
    // were answered; returns how many were answered.
    int run(CtrlTestModel& model, int maxSteps = 400);

    static QString label(const CommCmd& cmd, const QByteArray& payload);

private:
    size_t m_next = 0;
};
