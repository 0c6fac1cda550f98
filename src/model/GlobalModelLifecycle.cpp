// One device connection, step by step: the initial query that builds a
// channel's model from the device, the record query, the end of the initial
// synchronisation, and the offline counting of the resend poll. Each step runs
// from the result handler of the step before; the device files are read by the
// steps in GlobalModelDeviceFiles.cpp.
#include "model/GlobalModel.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/DeviceChannels.h"
#include "model/DeviceFileIds.h"
#include "values/ModeContext.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {


// Bounds on what the device may announce: its lists are small, and a count
// beyond these would only make the tool loop or grow without end.
constexpr int kMaxListedIds = 255;    // EQ group ids, group ids of a mode
constexpr int kMaxModes = 255;
constexpr int kMaxRecordChannels = 255;

const char* const kZq33nSdk = "ZQ33N";
const char* const kZq32nSdk = "ZQ32N";
const char* const kZq33nChipConfig = ":/res/eqconfigs/xv6_0711.json";

// A failed query step is asked again at once, then after these pauses; one more
// failure ends the query: a link that fails at once must not spin.
constexpr int kQueryRetryDelaysMs[] = {0, 250, 1000};
constexpr int kMaxQueryStepRetries = int(sizeof kQueryRetryDelaysMs / sizeof kQueryRetryDelaysMs[0]);

// While the device is offline each failed try doubles the wait before the next one: a
// device that comes back is still found, a dead one is not reopened every second.
constexpr int kOfflineRetryFirstWaitMs = 1000;
constexpr int kOfflineRetryMaxWaitMs = 16000;

int bounded(int value, int max)
{
    return std::max(0, std::min(value, max));
}

} // namespace

QString GlobalModel::idListText(const std::vector<int>& ids)
{
    QString text = QStringLiteral("[");
    for (int id : ids)
        text += QStringLiteral("0x%1,").arg(id, 0, 16);
    return text + QLatin1Char(']');
}

// --- Opening -------------------------------------------------------------------

void GlobalModel::onPortOpened(int channel)
{
    switch (channel) {
    case DeviceChannel::kRecord:
    case DeviceChannel::kVarRecord:
    case DeviceChannel::kMicrophone:
        fireQueryRecordCount(channel);
        break;
    case DeviceChannel::kIoTest:
    case DeviceChannel::kMultiChannel:
        emit infoInitialSyncFinished(channel);
        break;
    default:
        fireQueryVersion(channel);
        break;
    }
}

void GlobalModel::onVersionAnswered(int channel, const EQVer& version, const QString& sdkName)
{
    m_versions[channel] = version;
    m_sdkNames[channel] = sdkName;
    m_sdkIsZq33nV0711 = false;
    m_sdkIsZq32n = false;

    switch (channel) {
    case DeviceChannel::kTouchDebug:
        fireQueryFileSize(channel, touchFileIdForChannel(channel));
        return;
    case DeviceChannel::kAudioToolkit:
        if (m_skipDeviceConfigRead) {
            // The configuration given on the command line goes to the device instead.
            m_initialSyncPending = true;
            fireChangeMode(channel, 0);
        } else {
            fireQueryFileSize(channel, configFileIdForChannel(channel));
        }
        return;
    case DeviceChannel::kEqConfig: {
        if (sdkName == QLatin1String(kZq33nSdk) && version == EQVer{0, 7, 1, 1}) {
            // This firmware cannot describe itself: its model is built in. The
            // chip configuration announces the end of the query itself.
            loadChipConfigResource(channel, QString::fromLatin1(kZq33nChipConfig));
            return;
        }
        m_sdkIsZq32n = sdkName == QLatin1String(kZq32nSdk);
        fireQueryEQGroupCount(channel);
        return;
    }
    default:
        fireQueryEQGroupCount(channel);
        return;
    }
}

// --- EQ groups -------------------------------------------------------------------

void GlobalModel::onEqGroupCount(int channel, int count)
{
    m_eqGroupCount[channel] = bounded(count, kMaxListedIds);
    m_eqGroupIdsRead[channel] = 0;
    m_eqGroupIds[channel].clear();
    if (m_eqGroupCount[channel] == 0) {
        startDescFileRead(channel);
        return;
    }
    fireQueryEQGroupRange(channel);
}

void GlobalModel::onEqGroupRange(int channel, const std::vector<int>& ids)
{
    std::vector<int>& all = m_eqGroupIds[channel];
    all.insert(all.end(), ids.begin(), ids.end());
    m_eqGroupIdsRead[channel] += int(ids.size());
    if (ids.empty() || m_eqGroupIdsRead[channel] >= m_eqGroupCount[channel]) {
        // An empty answer cannot advance; what arrived is the list.
        m_eqSegmentCounts[channel].clear();
        m_validPointsIndex[channel] = 0;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        m_eqGroupCount[channel] = int(all.size());
        emit infoLog(tr("EQ groups %1").arg(idListText(all)));
        if (all.empty())
            startDescFileRead(channel);
        else
            fireEQQueryValidPoints(channel);
        return;
    }
    fireQueryEQGroupRange(channel);
}

void GlobalModel::onValidPoints(int channel, int groupId, int count)
{
    m_eqSegmentCounts[channel][groupId] = count;
    emit infoLog(tr("EQ valid point 0x%1 -> %2").arg(groupId, 0, 16).arg(count));
    const unsigned next = ++m_validPointsIndex[channel];
    if (next < m_eqGroupIds[channel].size())
        fireEQQueryValidPoints(channel);
    else
        startDescFileRead(channel);
}

void GlobalModel::startDescFileRead(int channel)
{
    fireQueryFileSize(channel, descFileIdForChannel(channel));
}

// --- Modes ---------------------------------------------------------------------------

void GlobalModel::onModeCount(int channel, int count)
{
    m_modeCount[channel] = bounded(count, kMaxModes);
    emit infoLog(tr("mode count = %1").arg(m_modeCount[channel]));
    m_modes[channel].clear();
    m_queryModeIndex[channel] = 0;
    // A count of 0 still asks for mode 0 once.
    fireQueryModeName(channel);
}

void GlobalModel::onModeName(int channel, const QString& name)
{
    m_queryModeName[channel] = name;
    emit infoLog(tr("mode %1 name = %2").arg(m_queryModeIndex[channel]).arg(name));
    fireQueryModeSeqNumber(channel);
}

void GlobalModel::onModeSeq(int channel, int seq)
{
    m_queryModeSeq[channel] = seq;
    emit infoLog(tr("mode %1 seq = 0x%2").arg(m_queryModeIndex[channel]).arg(uint(seq), 0, 16));
    fireQueryModeEnableGroupCount(channel);
}

void GlobalModel::onModeGroupCount(int channel, int count)
{
    m_queryModeGroupIds[channel].clear();
    m_queryModeGroupIdsRead[channel] = 0;
    m_queryModeGroupCount[channel] = bounded(count, kMaxListedIds);
    if (m_queryModeGroupCount[channel] == 0) {
        // Nothing to ask: a range query for no ids would not be answered sensibly.
        onModeGroupRange(channel, {});
        return;
    }
    fireQueryModeEnableGroupRange(channel);
}

void GlobalModel::onModeGroupRange(int channel, const std::vector<int>& ids)
{
    std::vector<int>& groupIds = m_queryModeGroupIds[channel];
    groupIds.insert(groupIds.end(), ids.begin(), ids.end());
    m_queryModeGroupIdsRead[channel] += int(ids.size());
    if (!ids.empty() && m_queryModeGroupIdsRead[channel] < m_queryModeGroupCount[channel]) {
        fireQueryModeEnableGroupRange(channel);
        return;
    }

    const int index = m_queryModeIndex[channel];
    m_modes[channel].push_back(
        createModeContext(channel, index, m_queryModeSeq[channel], m_queryModeName[channel], groupIds));
    emit infoLog(tr("mode %1, group count = %2").arg(index).arg(groupIds.size()));
    emit infoLog(idListText(groupIds));

    m_queryModeIndex[channel] = index + 1;
    if (m_queryModeIndex[channel] < m_modeCount[channel]) {
        fireQueryModeName(channel);
        return;
    }
    m_currentMode[channel] = 0;
    fireQueryPasswordRequired(channel, 0);
}

// --- Password ----------------------------------------------------------------------

void GlobalModel::passwordTagStep(int channel, int tag)
{
    switch (tag) {
    case 0: // initial connection
        emit infoInitialQueryFinished(channel);
        fireQueryFileSize(channel, configFileIdForChannel(channel));
        break;
    case 1: // before a resend
        emit infoResendReady(channel);
        break;
    default:
        break;
    }
}

void GlobalModel::reportInvalidPassword(int channel)
{
    emit infoInvalidPassword(channel);
}

// --- End of the initial synchronisation ---------------------------------------------------

void GlobalModel::onModeChanged(int channel, int mode)
{
    emit infoCommandSuccessed(tr("change mode successed"));
    m_currentMode[channel] = mode;
    emit infoModeChanged(channel, mode);
    if (m_initialSyncPending)
        emit infoInitialSyncFinished(channel);
    m_initialSyncPending = false;
}

// --- Record query -----------------------------------------------------------------------

void GlobalModel::onRecordCount(int channel, int count)
{
    m_recordCount = bounded(count, kMaxRecordChannels);
    m_recordPackageLengths.clear();
    m_recordIndex = 0;
    emit infoCommandSuccessed(tr("record count: %1").arg(m_recordCount));
    if (channel == DeviceChannel::kVarRecord) {
        emit infoInitialSyncFinished(channel);
        emit infoQueryRecordCount(channel, m_recordCount, {});
        return;
    }
    if (m_recordCount == 0) {
        if (channel == DeviceChannel::kMicrophone) {
            fireMicDutQueryInfo(channel);
        } else {
            emit infoInitialSyncFinished(channel);
            emit infoQueryRecordCount(channel, 0, {});
        }
        return;
    }
    fireQueryRecordPackageLength(channel, m_recordIndex);
}

void GlobalModel::onRecordPackageLength(int channel, int index, int length)
{
    emit infoCommandSuccessed(tr("query record %1, package length %2").arg(index).arg(length));
    m_recordPackageLengths.push_back(length);
    ++m_recordIndex;
    if (m_recordIndex < m_recordCount) {
        fireQueryRecordPackageLength(channel, m_recordIndex);
        return;
    }
    if (channel == DeviceChannel::kMicrophone) {
        emit infoQueryRecordCount(channel, m_recordCount, m_recordPackageLengths);
        fireMicDutQueryInfo(channel);
        return;
    }
    emit infoInitialSyncFinished(channel);
    emit infoQueryRecordCount(channel, m_recordCount, m_recordPackageLengths);
}

void GlobalModel::onMicDutInfo(int channel, const std::vector<int>& info)
{
    auto at = [&info](size_t i) { return i < info.size() ? int32_t(info[i]) : 0; };
    MicDutInfo record;
    record.analogMicMask = at(0);
    record.digitalMicMask = at(1);
    record.channelCount = at(2);
    record.reserved = at(3);
    record.sampleRateMask = at(4);
    record.sampleRate = at(5);
    record.micGainMax = at(6);
    record.micGain = at(7);
    record.dacGainMax = at(8);
    record.dacGain = at(9);
    m_micDutInfo = record;
    emit infoInitialSyncFinished(channel);
    emit infoMicDutQueryInfo(channel);
}

// --- Online, offline, resend ----------------------------------------------------------------

void GlobalModel::onQueryResendAnswered(int channel, bool resendRequired)
{
    // After the device was offline its values may be lost: ask for a resend
    // even when it does not.
    if (resendRequired || m_deviceOffline) {
        emit infoCommandSuccessed(tr("resend required: %1").arg(channel));
        emit infoAskForResend(channel);
    } else {
        emit infoDeviceOnline(channel);
    }
    m_deviceOffline = false;
    m_resendFailures = 0;
    m_offlineRetryWaitMs = 0;
}

bool GlobalModel::offlineRetryDue() const
{
    return !m_deviceOffline || m_offlineRetryWaitMs == 0 || m_offlineRetryClock.hasExpired(m_offlineRetryWaitMs);
}

void GlobalModel::onQueryResendFailed(int channel)
{
    ++m_resendFailures;
    if (m_resendFailures < 2)
        return;
    m_deviceOffline = true;
    m_offlineRetryWaitMs = m_offlineRetryWaitMs == 0
        ? kOfflineRetryFirstWaitMs
        : std::min(2 * m_offlineRetryWaitMs, kOfflineRetryMaxWaitMs);
    m_offlineRetryClock.start();
    emit infoCommandFailed(tr("query resend failed"));
    if (m_resendFailures == 2)
        emit infoDeviceOffline(channel);
    qDebug() << "try to reopen serial port";
    // One reopen at a time: its result allows the next.
    if (m_reopenAllowed) {
        m_reopenAllowed = false;
        fireReOpenPort();
    }
}

void GlobalModel::onPortNotOpen(const CommCmd& cmd)
{
    switch (cmd.kind()) {
    case CommCmdKind::QueryResend:
        // After a failed reopen every poll lands here: count it, so that the
        // reopen is tried again, instead of dropping the model each second.
        onQueryResendFailed(cmd.channel());
        return;
    case CommCmdKind::QuerySysInfo:
        return;
    default:
        // Once the model is gone, later commands of the dead port must not
        // save an empty one over the autosave.
        const bool hadModel = !m_modes[cmd.channel()].empty();
        if (hadModel)
            runContextClosingHook();
        resetChannel(cmd.channel());
        emit infoCurrentContextClosed();
        if (hadModel && !m_contextLostReported) {
            m_contextLostReported = true;
            emit infoContextLost(m_portName);
        }
        return;
    }
}

void GlobalModel::retryQueryStep(int channel, std::function<void()> retry)
{
    ++m_queryStepFailures;
    if (m_queryStepFailures > kMaxQueryStepRetries) {
        if (initialQueryRunning())
            reportNotAnswering(channel);
        return;
    }
    const int delayMs = kQueryRetryDelaysMs[m_queryStepFailures - 1];
    if (delayMs == 0) {
        retry();
        return;
    }
    const int token = m_commToken;
    QTimer::singleShot(delayMs, this, [this, token, retry = std::move(retry)] {
        // A new open or a close in the meantime ends this query.
        if (token == m_commToken && !m_closed)
            retry();
    });
}

void GlobalModel::reportNotAnswering(int channel)
{
    if (m_notAnsweringReported)
        return;
    m_notAnsweringReported = true;
    // Like two failed polls: an answer after this asks for a resend.
    m_deviceOffline = true;
    const QString link = isProxyMode()         ? tr("proxy")
                         : isBluetoothSerial() ? tr("Bluetooth")
                         : isAsyncSerial()     ? tr("Async")
                                               : tr("Default");
    const QString text = tr("the device does not answer on port %1 with the %2 link").arg(m_portName, link);
    emit infoCommandFailed(text);
    emit infoDeviceNotAnswering(channel, text);
}

void GlobalModel::runContextClosingHook()
{
    if (m_contextClosingHook)
        m_contextClosingHook();
}
