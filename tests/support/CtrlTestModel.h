#pragma once

#include "model/CommandSink.h"
#include "model/GlobalModel.h"

#include <QByteArray>

#include <memory>
#include <vector>

// Records what the controller hands over, instead of running it.
class RecordingCommandSink : public CommandSink
{
public:
    void pushCommand(std::shared_ptr<CommCmd> command) override { pushed.push_back(std::move(command)); }
    void setBluetoothSerial(bool on) override { bluetooth = on; }
    void setAsyncSerial(bool on) override { async = on; }
    void setProxyMode(bool on) override { proxy = on; }
    bool isBluetoothSerial() const override { return bluetooth; }
    bool isAsyncSerial() const override { return async; }
    bool isProxyMode() const override { return proxy; }

    std::vector<std::shared_ptr<CommCmd>> pushed;
    bool bluetooth = false;
    bool async = false;
    bool proxy = false;
};

// A controller on a recording sink, with its per-channel state open to the test.
class CtrlTestModel : public GlobalModel
{
public:
    CtrlTestModel();

    RecordingCommandSink& sink() { return *m_recorder; }
    // The command handed over last (the one in flight).
    std::shared_ptr<CommCmd> lastPushed() const;
    // Reports the success of the command in flight, as the command thread would.
    void completeInFlight();
    // Opens channel `channel` and leaves the open command in flight, so that
    // what follows stays on the pending list.
    void openAndHold(int channel);
    // Opens channel `channel` and answers the open and the initial query it
    // starts from the simulated standard device, so that the controller is
    // idle afterwards; false when something is still pending or in flight.
    bool openIdle(int channel);

    using GlobalModel::m_eqGroupCount;
    using GlobalModel::m_eqGroupIds;
    using GlobalModel::m_eqGroupIdsRead;
    using GlobalModel::m_validPointsIndex;
    using GlobalModel::m_eqSegmentCounts;
    using GlobalModel::m_modeCount;
    using GlobalModel::m_queryModeIndex;
    using GlobalModel::m_queryModeGroupIds;
    using GlobalModel::m_queryModeGroupCount;
    using GlobalModel::m_queryModeGroupIdsRead;
    using GlobalModel::m_fileIdReading;
    using GlobalModel::m_fileSize;
    using GlobalModel::m_fileBytesRead;
    using GlobalModel::m_modes;
    using GlobalModel::m_currentMode;
    using GlobalModel::m_sendEnabled;
    using GlobalModel::m_inFlight;
    using GlobalModel::m_sdkIsZq33nV0711;
    using GlobalModel::m_micEffectVersion;

private:
    explicit CtrlTestModel(RecordingCommandSink* sink);

    RecordingCommandSink* m_recorder = nullptr;
};

// The request bytes of a command (what the transports frame).
QByteArray payloadOf(const std::shared_ptr<CommCmd>& cmd);
