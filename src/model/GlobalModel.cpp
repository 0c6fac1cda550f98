#include "model/GlobalModel.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommThread.h"
#include "comm/DeviceChannels.h"
#include "comm/SerialThread.h"
#include "model/CommThreadSink.h"
#include "model/CommandSink.h"
#include "values/EQPointModelValue.h"

#include <QDebug>
#include <QDialog>

#include <algorithm>

namespace {

GlobalModel* g_instance = nullptr;

constexpr int kOpenPortTimeoutMs = 30000;
// A command in its reply budget may hold the command thread this long at exit.
constexpr unsigned long kThreadStopWaitMs = 2000;

} // namespace

GlobalModel::GlobalModel()
{
    m_serialThread = new SerialThread;
    connect(m_serialThread, &SerialThread::initSerialsInfo, this, &GlobalModel::infoSerialUpdate);
    m_commThread = new CommThread;
    m_sink = std::make_unique<CommThreadSink>(m_commThread);
    connectThreads();
    connectOwnSignals();
    m_commThread->start(QThread::InheritPriority);
}

void GlobalModel::connectOwnSignals()
{
    // Every path to the end of the initial synchronisation emits this signal.
    connect(this, &GlobalModel::infoInitialSyncFinished, this, [this] { m_initialSyncReached = true; });
}

GlobalModel::GlobalModel(std::unique_ptr<CommandSink> sink) : m_sink(std::move(sink))
{
    connectOwnSignals();
}

GlobalModel::~GlobalModel()
{
    // The process-wide instance is never destroyed; this serves the ones a
    // test or tool builds. Both threads stop and join in their destructors.
    delete m_commThread;
    delete m_serialThread;
    if (g_instance == this)
        g_instance = nullptr;
}

void GlobalModel::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_closed = true;
        m_pendingCommands.clear();
        m_inFlight = 0;
    }
    if (m_serialThread)
        m_serialThread->stop();
    if (m_commThread) {
        m_commThread->stop();
        if (!m_commThread->wait(kThreadStopWaitMs))
            qWarning() << "command thread still busy at exit";
    }
}

void GlobalModel::connectThreads()
{
    // Emitted on the command thread: these arrive queued on the GUI thread.
    connect(m_commThread, &CommThread::infoResult, this, &GlobalModel::infoResult);
    connect(m_commThread, &CommThread::infoBeginCommand, this, &GlobalModel::infoBeginCommand);
}

void GlobalModel::initGlobalModel()
{
    if (g_instance)
        return;
    g_instance = new GlobalModel;
    // The EQ point values read the menu's "save disabled point data" setting here.
    EQPointModelValue::setSaveDisabledPointDataSource(
        [] { return g_instance && g_instance->saveDisabledEQPoints(); });
}

GlobalModel* GlobalModel::instance()
{
    return g_instance;
}

// --- Queue ---------------------------------------------------------------------

void GlobalModel::queueCommand(std::shared_ptr<CommCmd> cmd, bool front)
{
    if (m_closed || !cmd)
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        CommandQueueEntry entry;
        entry.cmd = std::move(cmd);
        if (front)
            m_pendingCommands.push_front(std::move(entry));
        else
            m_pendingCommands.push_back(std::move(entry));
    }
    pumpCommandQueue();
}

void GlobalModel::queueGroupWrite(std::shared_ptr<CommCmd> cmd, int groupId, int modeId)
{
    queueValueWrite(std::move(cmd), groupId, -1, modeId, CommandQueueEntry::GroupWrite);
}

void GlobalModel::queueValueWrite(std::shared_ptr<CommCmd> cmd, int groupId, int valueId, int modeId,
                                  CommandQueueEntry::Kind kind)
{
    if (!cmd)
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Only the last entry is compared: an older write of the same key
        // further up stays, so the device still sees the edits in order.
        bool replaced = false;
        if (!m_pendingCommands.empty()) {
            CommandQueueEntry& last = m_pendingCommands.back();
            if (last.kind == kind && last.groupId == groupId && last.modeId == modeId && last.valueId == valueId
                && last.cmd && last.cmd->channel() == cmd->channel()) {
                last.cmd = std::move(cmd);
                replaced = true;
            }
        }
        if (!replaced) {
            CommandQueueEntry entry;
            entry.kind = kind;
            entry.cmd = std::move(cmd);
            entry.modeId = modeId;
            entry.groupId = groupId;
            entry.valueId = valueId;
            m_pendingCommands.push_back(std::move(entry));
        }
    }
    pumpCommandQueue();
}

void GlobalModel::pumpCommandQueue()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_closed) {
        m_inFlight = 0;
        m_pendingCommands.clear();
        return;
    }
    if (m_inFlight.load() != 0 || m_pendingCommands.empty())
        return;
    std::shared_ptr<CommCmd> cmd = std::move(m_pendingCommands.front().cmd);
    m_pendingCommands.pop_front();
    ++m_inFlight;
    m_sink->pushCommand(std::move(cmd));
}

std::vector<CommandQueueEntry> GlobalModel::pendingCommands() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return std::vector<CommandQueueEntry>(m_pendingCommands.begin(), m_pendingCommands.end());
}

void GlobalModel::enqueue(std::shared_ptr<CommCmd> cmd, bool front)
{
    queueCommand(std::move(cmd), front);
}

void GlobalModel::enqueueUnlessPending(std::shared_ptr<CommCmd> cmd, bool front)
{
    if (m_closed || !cmd)
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        const CommCmdKind kind = cmd->kind();
        // The command in flight is no longer on the list and does not count.
        const bool pending = std::any_of(m_pendingCommands.begin(), m_pendingCommands.end(),
                                         [kind](const CommandQueueEntry& e) {
                                             return e.kind == CommandQueueEntry::Plain && e.cmd
                                                 && e.cmd->kind() == kind;
                                         });
        if (pending)
            return;
    }
    queueCommand(std::move(cmd), front);
}

// --- Results ---------------------------------------------------------------------

bool GlobalModel::isCurrentToken(const CommCmd& cmd) const
{
    if (cmd.getToken() == m_commToken)
        return true;
    qDebug().nospace() << "m_commToken = " << m_commToken << "  getToken() = " << cmd.getToken();
    return false;
}

void GlobalModel::infoBeginCommand(CommCmdTy ty, std::shared_ptr<CommCmd> cmd)
{
    Q_UNUSED(ty)
    if (cmd)
        isCurrentToken(*cmd);
}

void GlobalModel::infoResult(CommCmdResultTy ty, std::shared_ptr<CommCmd> cmd)
{
    if (!cmd || !isCurrentToken(*cmd))
        return;
    // The pump has emptied the list and zeroed the counter already.
    if (m_closed)
        return;
    if (dispatchResult(ty, cmd) == ResultOutcome::Reposted)
        return;
    if (--m_inFlight < 0)
        m_inFlight = 0;
    pumpCommandQueue();
}

GlobalModel::ResultOutcome GlobalModel::repostInFlight(const std::shared_ptr<CommCmd>& cmd, int preDelayMs)
{
    if (preDelayMs > 0)
        cmd->setPreDelayMs(preDelayMs);
    m_sink->pushCommand(cmd);
    return ResultOutcome::Reposted;
}

void GlobalModel::infoSerialUpdate(QStringList infos, QStringList portNames)
{
    emit serialInfoUpdated(infos, portNames);
}

// --- Connection ----------------------------------------------------------------------

void GlobalModel::beginNewConnection()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    ++m_commToken;
    m_inFlight = 0;
    m_pendingCommands.clear();
}

std::vector<int> GlobalModel::sendChannelsForWindow(int channel)
{
    switch (channel) {
    case DeviceChannel::kEqConfig:
    case DeviceChannel::kEffects:
    case DeviceChannel::kEchoCancellation:
    case DeviceChannel::kMultiChannel: {
        std::vector<int> channels{channel, DeviceChannel::kEqConfig, DeviceChannel::kEffects};
        std::sort(channels.begin(), channels.end());
        channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
        return channels;
    }
    default:
        return {channel};
    }
}

void GlobalModel::openPort(int channel, const QString& portName, int baudRate)
{
    beginNewConnection();
    if (!m_portName.isEmpty())
        closeContextFor(true);
    // Nothing of an earlier connection carries over: a reopen that the new
    // token dropped must not block the next one, and a stale offline or
    // sync-pending state would misreport the new device.
    m_reopenAllowed = true;
    m_deviceOffline = false;
    m_resendFailures = 0;
    m_initialSyncPending = false;
    m_repostAttempts = 0;
    m_queryStepFailures = 0;
    m_initialSyncReached = false;
    m_notAnsweringReported = false;
    m_heldInitialWriteChannel = -1;
    m_offlineRetryWaitMs = 0;
    m_contextLostReported = false;
    // Also a model built from a file goes; its views hear of it as of a close.
    const bool hadModel = !m_modes[channel].empty();
    resetChannel(channel);
    if (hadModel)
        emit infoCurrentContextClosed();
    m_closed = false;
    m_portName = portName;
    for (int ch : sendChannelsForWindow(channel))
        m_sendEnabled[ch] = true;
    m_firstSyncAfterOpen = true;
    enqueue(std::make_shared<OpenPortCommCmd>(channel, portName, baudRate, m_commToken, kOpenPortTimeoutMs));
}

void GlobalModel::closeContext()
{
    closeContextFor(false);
}

void GlobalModel::closeContextFor(bool replaced)
{
    // The autosave needs the model and an open context; both go below.
    const bool wasOpen = !m_closed && !m_portName.isEmpty();
    if (wasOpen)
        runContextClosingHook();
    m_closed = true;
    m_heldInitialWriteChannel = -1;
    if (m_portName.isEmpty())
        return;
    std::vector<int> channels;
    // Every channel the controller has a record of: no exchange survives a close.
    for (const auto& entry : m_channels)
        channels.push_back(entry.first);
    for (int ch : channels)
        resetChannel(ch);
    emit infoCurrentContextClosed();
    const QString portName = m_portName;
    m_portName.clear();
    if (wasOpen && !replaced && !m_contextLostReported) {
        m_contextLostReported = true;
        emit infoContextLost(portName);
    }
}

void GlobalModel::resetChannel(int channel)
{
    // The whole model and every exchange in progress on the channel go; the version,
    // the current mode and the send switch stay.
    m_channels[channel].model = ChannelModel();
}

// --- Transport switches ------------------------------------------------------------------

void GlobalModel::setBluetoothSerial(bool on)
{
    m_sink->setBluetoothSerial(on);
}

void GlobalModel::setAsyncSerial(bool on)
{
    m_sink->setAsyncSerial(on);
}

void GlobalModel::setProxyMode(bool on)
{
    m_sink->setProxyMode(on);
}

bool GlobalModel::isBluetoothSerial() const
{
    return m_sink->isBluetoothSerial();
}

bool GlobalModel::isAsyncSerial() const
{
    return m_sink->isAsyncSerial();
}

bool GlobalModel::isProxyMode() const
{
    return m_sink->isProxyMode();
}

// --- Other -------------------------------------------------------------------------------

void GlobalModel::startUpdateSerialInfo()
{
    if (m_serialThread)
        m_serialThread->refresh();
}

void GlobalModel::registerDialog(QDialog* dialog)
{
    if (dialog && std::find(m_openDialogs.begin(), m_openDialogs.end(), dialog) == m_openDialogs.end())
        m_openDialogs.push_back(dialog);
}

void GlobalModel::unregisterDialog(QDialog* dialog)
{
    m_openDialogs.erase(std::remove(m_openDialogs.begin(), m_openDialogs.end(), dialog), m_openDialogs.end());
}

void GlobalModel::closeAllDialogs()
{
    // accept() may make a dialog unregister itself; walk a copy.
    const std::vector<QDialog*> dialogs = m_openDialogs;
    for (QDialog* dialog : dialogs) {
        // One dialog's accept may close and unregister another.
        if (std::find(m_openDialogs.begin(), m_openDialogs.end(), dialog) != m_openDialogs.end())
            dialog->accept();
    }
    m_openDialogs.clear();
}
