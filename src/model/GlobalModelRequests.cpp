// The device request methods: one per command kind. Each builds its command
// with the current token, the kind's reply time-out and (for the kinds that
// take one) the post-reply pause, and queues it; nothing happens while closed.
#include "model/GlobalModel.h"

#include "comm/CommCmdDescriptor.h"
#include "comm/CommCmdKinds.h"
#include "model/DeviceFileIds.h"

#include <algorithm>

namespace {

constexpr int kMaxIdsPerQuery = 16;   // EQ group ids and mode group ids per range query
constexpr int kMaxFileChunk = 32;     // bytes per file content read
constexpr int kReOpenChannel = -1;
constexpr int kResendFinishedMarker = 1;

// The smaller of limit and (end - from), computed without overflow; never negative.
int chunkLength(qint64 limit, qint64 end, qint64 from)
{
    return int(std::max<qint64>(0, std::min(limit, end - from)));
}

} // namespace

int GlobalModel::timeoutFor(CommCmdKind kind)
{
    return commCmdDescriptor(kind).timeoutMs;
}

int GlobalModel::postDelayFor(CommCmdKind kind) const
{
    return commCmdDescriptor(kind).postDelayMs > 0 ? m_postDelayMs : 0;
}

void GlobalModel::fireChangeMode(int channel, int mode)
{
    if (m_closed) {
        // No device: the mode changes locally at once.
        m_currentMode[channel] = mode;
        emit infoModeChanged(channel, mode);
        return;
    }
    const auto k = CommCmdKind::ChangeMode;
    enqueue(std::make_shared<OnlineChangeModeCommCmd>(channel, mode, postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::reapplyCurrentMode(int channel)
{
    fireChangeMode(channel, m_currentMode[channel]);
}

void GlobalModel::fireQueryVersion(int channel)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::QueryVersion;
    enqueue(std::make_shared<OnlineQueryVersionCommCmd>(channel, postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryEQGroupCount(int channel)
{
    if (m_closed)
        return;
    m_eqGroupIds[channel].clear();
    m_eqGroupCount[channel] = 0;
    m_eqGroupIdsRead[channel] = 0;
    const auto k = CommCmdKind::QueryEQGroupCount;
    enqueue(std::make_shared<OnlineQueryEQGroupCountCommCmd>(channel, postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryEQGroupRange(int channel)
{
    if (m_closed)
        return;
    const int first = m_eqGroupIdsRead[channel];
    const int count = chunkLength(kMaxIdsPerQuery, m_eqGroupCount[channel], first);
    const auto k = CommCmdKind::QueryEQGroupRange;
    enqueue(std::make_shared<OnlineQueryEQGroupRangeCommCmd>(channel, first, count, postDelayFor(k), m_commToken,
                                                             timeoutFor(k)));
}

void GlobalModel::fireEQQueryValidPoints(int channel)
{
    if (m_closed)
        return;
    const std::vector<int>& ids = m_eqGroupIds[channel];
    const unsigned index = m_validPointsIndex[channel];
    if (index >= ids.size())
        return;
    const auto k = CommCmdKind::EQQueryValidPoints;
    enqueue(std::make_shared<OnlineEQQueryValidPointsCommCmd>(channel, ids[index], postDelayFor(k), m_commToken,
                                                              timeoutFor(k)));
}

void GlobalModel::fireQueryModeCount(int channel)
{
    if (m_closed)
        return;
    m_modeCount[channel] = 0;
    const auto k = CommCmdKind::QueryModeCount;
    enqueue(std::make_shared<OnlineQueryModeCountCommCmd>(channel, postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryModeName(int channel)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::QueryModeName;
    enqueue(std::make_shared<OnlineQueryModeNameCommCmd>(channel, m_queryModeIndex[channel], postDelayFor(k),
                                                         m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryModeSeqNumber(int channel)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::QueryModeSeqNumber;
    enqueue(std::make_shared<OnlineQueryModeSeqNumberCommCmd>(channel, m_queryModeIndex[channel], postDelayFor(k),
                                                              m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryModeEnableGroupCount(int channel)
{
    if (m_closed)
        return;
    m_queryModeGroupIds[channel].clear();
    m_queryModeGroupCount[channel] = 0;
    const auto k = CommCmdKind::QueryModeEnableGroupCount;
    enqueue(std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(channel, m_queryModeIndex[channel],
                                                                     postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryModeEnableGroupRange(int channel)
{
    if (m_closed)
        return;
    const int first = m_queryModeGroupIdsRead[channel];
    const int count = chunkLength(kMaxIdsPerQuery, m_queryModeGroupCount[channel], first);
    const auto k = CommCmdKind::QueryModeEnableGroupRange;
    enqueue(std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(channel, m_queryModeIndex[channel], first, count,
                                                                     postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireQueryPasswordRequired(int channel, int tag)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::QueryPasswordRequired;
    enqueue(std::make_shared<OnlineQueryPasswordRequiredCommCmd>(channel, tag, postDelayFor(k), m_commToken,
                                                                 timeoutFor(k)));
}

void GlobalModel::fireQueryPasswordValid(int channel, int tag, const QString& password)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::QueryPasswordValid;
    enqueue(std::make_shared<OnlineQueryPasswordValidCommCmd>(channel, tag, password, postDelayFor(k), m_commToken,
                                                              timeoutFor(k)));
}

void GlobalModel::fireQueryFileSize(int channel, int fileId)
{
    if (m_closed)
        return;
    m_fileIdReading[channel] = fileId;
    const auto k = CommCmdKind::QueryFileSize;
    enqueue(std::make_shared<OnlineQueryFileSizeCommCmd>(channel, fileId, postDelayFor(k), m_commToken,
                                                         timeoutFor(k)));
}

void GlobalModel::fireQueryFileContent(int channel)
{
    if (m_closed)
        return;
    const int offset = m_fileBytesRead[channel];
    const int length = chunkLength(kMaxFileChunk, m_fileSize[channel], offset);
    if (length == 0)
        return;
    const auto k = CommCmdKind::QueryFileContent;
    enqueue(std::make_shared<OnlineQueryFileContentCommCmd>(channel, m_fileIdReading[channel], offset, length,
                                                            postDelayFor(k), m_commToken, timeoutFor(k)));
}

void GlobalModel::fireWriteFileSize(int channel, int fileId, std::shared_ptr<QByteArray> content)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::WriteFileSize;
    enqueue(std::make_shared<OnlineWriteFileSizeCommCmd>(channel, fileId, std::move(content), postDelayFor(k),
                                                         m_commToken, timeoutFor(k)));
}

void GlobalModel::fireWriteFileContent(int channel, int fileId, std::shared_ptr<QByteArray> content, int offset,
                                       int length)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::WriteFileContent;
    enqueue(std::make_shared<OnlineWriteFileContentCommCmd>(channel, fileId, std::move(content), offset, length,
                                                            postDelayFor(k), m_commToken, timeoutFor(k)),
            true);
}

void GlobalModel::writeDeviceConfigFile(int channel, std::shared_ptr<QByteArray> content)
{
    fireWriteFileSize(channel, configFileIdForChannel(channel), std::move(content));
}

void GlobalModel::clearDeviceConfigFile(int channel)
{
    fireWriteFileSize(channel, configFileIdForChannel(channel), std::make_shared<QByteArray>());
}

void GlobalModel::firePrepareWriteFile(int channel, int fileId, std::shared_ptr<QByteArray> content)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::PrepareWriteFile;
    enqueue(std::make_shared<OnlinePrepareWriteFileCommCmd>(channel, fileId, std::move(content), postDelayFor(k),
                                                            m_commToken, timeoutFor(k)));
}

void GlobalModel::fireReadFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                         int rangeLength, int fileAddress, std::shared_ptr<QByteArray> content,
                                         std::shared_ptr<QByteArray> rangeContent)
{
    if (m_closed)
        return;
    const int length = chunkLength(maxChunk, qint64(rangeStart) + rangeLength, address);
    if (length == 0)
        return;
    const auto k = CommCmdKind::ReadFlashAddrRange;
    enqueue(std::make_shared<OnlineReadFlashAddrRangeCommCmd>(channel, fileId, address, length, rangeStart,
                                                              rangeLength, fileAddress, std::move(content),
                                                              std::move(rangeContent), postDelayFor(k), m_commToken,
                                                              timeoutFor(k)),
            true);
}

void GlobalModel::fireEraseFlashAddrRange(int channel, int fileId, int rangeStart, int rangeLength,
                                          std::shared_ptr<QByteArray> rangeContent, const QString& backupFile)
{
    if (m_closed)
        return;
    const auto k = CommCmdKind::EraseFlashAddrRange;
    enqueue(std::make_shared<OnlineEraseFlashAddrRangeCommCmd>(channel, fileId, rangeStart, rangeLength,
                                                               std::move(rangeContent), backupFile, postDelayFor(k),
                                                               m_commToken, timeoutFor(k)));
}

void GlobalModel::fireWriteFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                          std::shared_ptr<QByteArray> rangeContent, const QString& backupFile)
{
    if (m_closed)
        return;
    const qint64 end = qint64(rangeStart) + (rangeContent ? rangeContent->size() : 0);
    const int length = chunkLength(maxChunk, end, address);
    if (length == 0)
        return;
    m_flashBackupFile[channel] = backupFile;
    const auto k = CommCmdKind::WriteFlashAddrRange;
    enqueue(std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(channel, fileId, address, length, rangeStart,
                                                               std::move(rangeContent), postDelayFor(k), m_commToken,
                                                               timeoutFor(k)),
            true);
}

void GlobalModel::fireQueryRecordCount(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineQueryRecordCountCommCmd>(channel, m_commToken,
                                                            timeoutFor(CommCmdKind::QueryRecordCount)));
}

void GlobalModel::fireQueryRecordPackageLength(int channel, int index)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<QueryRecordPackageLengthCommCmd>(index, channel, m_commToken,
                                                              timeoutFor(CommCmdKind::QueryRecordPackageLength)));
}

void GlobalModel::fireStartRecord(int channel, int index)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineStartRecordCommCmd>(index, channel, m_commToken,
                                                       timeoutFor(CommCmdKind::StartRecord)));
}

void GlobalModel::fireStopRecord(int channel, int index)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineStopRecordCommCmd>(index, channel, m_commToken,
                                                      timeoutFor(CommCmdKind::StopRecord)));
}

void GlobalModel::fireIoTestSetLevel(int channel, int port, int bit, int level)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineIoTestSetLevelCommCmd>(port, bit, level, channel, m_commToken,
                                                          timeoutFor(CommCmdKind::IoTestSetLevel)));
}

void GlobalModel::fireMicDutQueryInfo(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutQueryInfoCommCmd>(channel, m_commToken,
                                                           timeoutFor(CommCmdKind::MicDutQueryInfo)));
}

void GlobalModel::fireMicDutSetGain(int channel, int gain)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutSetGainCommCmd>(channel, gain, m_commToken,
                                                         timeoutFor(CommCmdKind::MicDutSetGain)));
}

void GlobalModel::fireMicDutSetDacGain(int channel, int gain)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutSetDacGainCommCmd>(channel, gain, m_commToken,
                                                            timeoutFor(CommCmdKind::MicDutSetDacGain)));
}

void GlobalModel::fireMicDutSetSampleRate(int channel, int rate)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutSetSampleRateCommCmd>(channel, rate, m_commToken,
                                                               timeoutFor(CommCmdKind::MicDutSetSampleRate)));
}

void GlobalModel::fireMicDutMicSel(int channel, bool select, int mic)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutMicSelCommCmd>(channel, select, mic, m_commToken,
                                                        timeoutFor(CommCmdKind::MicDutMicSel)));
}

void GlobalModel::fireMicDutStart(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutStartCommCmd>(channel, m_commToken, timeoutFor(CommCmdKind::MicDutStart)));
}

void GlobalModel::fireMicDutStop(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutStopCommCmd>(channel, m_commToken, timeoutFor(CommCmdKind::MicDutStop)));
}

void GlobalModel::fireMicDutStartScan(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutStartScanCommCmd>(channel, m_commToken,
                                                           timeoutFor(CommCmdKind::MicDutStartScan)));
}

void GlobalModel::fireMicDutStopScan(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineMicDutStopScanCommCmd>(channel, m_commToken,
                                                          timeoutFor(CommCmdKind::MicDutStopScan)));
}

void GlobalModel::fireTouchDbgGetAnaVolCfg(int channel, int word)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<OnlineTouchDbgGetAnaVolCfg>(channel, word, m_commToken,
                                                         timeoutFor(CommCmdKind::TouchDbgGetAnaVolCfg)));
}

void GlobalModel::fireQueryResend(int channel)
{
    if (m_closed)
        return;
    enqueueUnlessPending(std::make_shared<OnlineQueryResendCommCmd>(channel, m_commToken,
                                                                    timeoutFor(CommCmdKind::QueryResend)));
}

void GlobalModel::fireQuerySysInfo(int channel)
{
    if (m_closed)
        return;
    enqueueUnlessPending(std::make_shared<OnlineQuerySysInfoCommCmd>(channel, m_commToken,
                                                                     timeoutFor(CommCmdKind::QuerySysInfo)));
}

void GlobalModel::fireReOpenPort()
{
    if (m_closed)
        return;
    enqueueUnlessPending(std::make_shared<ReOpenPortCommCmd>(kReOpenChannel, m_commToken,
                                                             timeoutFor(CommCmdKind::ReOpenPort)),
                         true);
}

void GlobalModel::fireResyncStart(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<InfoResyncStartCommCmd>(channel, m_commToken, timeoutFor(CommCmdKind::InfoResyncStart)));
}

void GlobalModel::fireResyncFinished(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<InfoResyncFinishedCommCmd>(channel, m_commToken,
                                                        timeoutFor(CommCmdKind::InfoResyncFinished)));
}

void GlobalModel::fireNoop(int channel)
{
    if (m_closed)
        return;
    enqueue(std::make_shared<NoopCommCmd>(channel, kResendFinishedMarker, m_commToken, timeoutFor(CommCmdKind::Noop)));
}
