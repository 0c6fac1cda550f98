// The device request methods: one per command kind. Each is one call of fire(),
// which builds the command with the current token, the kind's reply time-out and
// (for the kinds that take one) the post-reply pause from the catalogue, and
// queues it; nothing is queued while closed. What a method adds is its own step
// logic (chunk arithmetic, the query's progress, guards).
#include "model/GlobalModel.h"

#include "comm/CommCmdDescriptor.h"
#include "comm/CommCmdKinds.h"
#include "comm/DeviceChannels.h"
#include "model/DeviceFileIds.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

constexpr int kMaxIdsPerQuery = 16;   // EQ group ids and mode group ids per range query
constexpr int kMaxFileChunk = 32;     // bytes per file content read
constexpr int kResendFinishedMarker = 1;

// The smaller of limit and (end - from), computed without overflow; never negative.
int chunkLength(qint64 limit, qint64 end, qint64 from)
{
    // The subtraction runs in 64 bits, and the result never exceeds limit, so an int limit
    // survives the cast. With limit 32 and end 70, from 64 gives 6, and from 70 or beyond gives 0.
    return int(std::max<qint64>(0, std::min(limit, end - from)));
}

} // namespace

int GlobalModel::timeoutFor(CommCmdKind kind)
{
    return commCmdDescriptor(kind).timeoutMs;
}

// The catalogue value only decides whether a kind pauses at all; the length of the pause is
// m_postDelayMs, whatever positive number the catalogue holds.
int GlobalModel::postDelayFor(CommCmdKind kind) const
{
    return commCmdDescriptor(kind).postDelayMs > 0 ? m_postDelayMs : 0;
}

template <class Cmd, class... Args>
void GlobalModel::fire(Placement placement, int channel, Args&&... args)
{
    if (m_closed)
        return;
    constexpr CommCmdKind kind = Cmd::kKind;
    const int timeoutMs = timeoutFor(kind);
    std::shared_ptr<CommCmd> cmd;
    // Three constructor shapes are told apart at compile time: own arguments before the channel,
    // channel first with a pause, and channel first without one. The middle test asks whether one
    // more int fits, so giving a command constructor an extra defaulted int would silently select
    // it. Pause, token and time-out are all ints, so the compiler does not notice a wrong order.
    if constexpr (!Cmd::kChannelFirst)
        cmd = std::make_shared<Cmd>(std::forward<Args>(args)..., channel, m_commToken, timeoutMs);
    else if constexpr (std::is_constructible_v<Cmd, int, Args..., int, int, int>)
        cmd = std::make_shared<Cmd>(channel, std::forward<Args>(args)..., postDelayFor(kind), m_commToken, timeoutMs);
    else
        cmd = std::make_shared<Cmd>(channel, std::forward<Args>(args)..., m_commToken, timeoutMs);
    switch (placement) {
    case Placement::End:
        enqueue(std::move(cmd));
        break;
    case Placement::Front:
        enqueue(std::move(cmd), true);
        break;
    case Placement::EndUnlessPending:
        enqueueUnlessPending(std::move(cmd));
        break;
    case Placement::FrontUnlessPending:
        enqueueUnlessPending(std::move(cmd), true);
        break;
    }
}

// With a device, m_currentMode stays as it is until onModeChanged stores the new mode; a
// reapplyCurrentMode() called before that still sends the old one.
void GlobalModel::fireChangeMode(int channel, int mode)
{
    if (m_closed) {
        // No device: the mode changes locally at once.
        m_currentMode[channel] = mode;
        emit infoModeChanged(channel, mode);
        return;
    }
    fire<OnlineChangeModeCommCmd>(Placement::End, channel, mode);
}

void GlobalModel::reapplyCurrentMode(int channel)
{
    fireChangeMode(channel, m_currentMode[channel]);
}

void GlobalModel::fireQueryVersion(int channel)
{
    fire<OnlineQueryVersionCommCmd>(Placement::End, channel);
}

void GlobalModel::fireQueryEQGroupCount(int channel)
{
    // fire() would drop the command anyway; returning here also keeps the id list of a closed
    // model from being cleared.
    if (m_closed)
        return;
    m_eqGroupIds[channel].clear();
    m_eqGroupCount[channel] = 0;
    m_eqGroupIdsRead[channel] = 0;
    fire<OnlineQueryEQGroupCountCommCmd>(Placement::End, channel);
}

// Asks for the next block of ids, starting after those already received. For 40 ids the calls
// cover 16, 16 and 8. onEqGroupRange advances by the number of ids that arrived, so a short answer
// resumes at the right place. A length of 0 is not held back here: callers ask only while ids are
// outstanding.
void GlobalModel::fireQueryEQGroupRange(int channel)
{
    const int first = m_eqGroupIdsRead[channel];
    fire<OnlineQueryEQGroupRangeCommCmd>(Placement::End, channel, first,
                                          chunkLength(kMaxIdsPerQuery, m_eqGroupCount[channel], first));
}

void GlobalModel::fireEQQueryValidPoints(int channel)
{
    const std::vector<int>& ids = m_eqGroupIds[channel];
    const unsigned index = m_validPointsIndex[channel];
    // Past the last id nothing is queued and so no answer follows; onValidPoints therefore
    // compares the index itself and moves on to the description file.
    if (index < ids.size())
        fire<OnlineEQQueryValidPointsCommCmd>(Placement::End, channel, ids[index]);
}

void GlobalModel::fireQueryModeCount(int channel)
{
    // Checked before the reset, so that a closed model keeps its mode count.
    if (m_closed)
        return;
    m_modeCount[channel] = 0;
    fire<OnlineQueryModeCountCommCmd>(Placement::End, channel);
}

// Name, sequence number, group count and group range all use the same m_queryModeIndex. It moves
// on only in onModeGroupRange, once the mode is complete, so these steps must not be mixed between
// two modes.
void GlobalModel::fireQueryModeName(int channel)
{
    fire<OnlineQueryModeNameCommCmd>(Placement::End, channel, m_queryModeIndex[channel]);
}

void GlobalModel::fireQueryModeSeqNumber(int channel)
{
    fire<OnlineQueryModeSeqNumberCommCmd>(Placement::End, channel, m_queryModeIndex[channel]);
}

void GlobalModel::fireQueryModeEnableGroupCount(int channel)
{
    if (m_closed)
        return;
    m_queryModeGroupIds[channel].clear();
    m_queryModeGroupCount[channel] = 0;
    fire<OnlineQueryModeEnableGroupCountCommCmd>(Placement::End, channel, m_queryModeIndex[channel]);
}

void GlobalModel::fireQueryModeEnableGroupRange(int channel)
{
    // The read position was set to 0 by onModeGroupCount and grows with each answer, in the same
    // way as for the EQ group ids.
    const int first = m_queryModeGroupIdsRead[channel];
    fire<OnlineQueryModeEnableGroupRangeCommCmd>(Placement::End, channel, m_queryModeIndex[channel], first,
                                                  chunkLength(kMaxIdsPerQuery, m_queryModeGroupCount[channel], first));
}

// The tag names the flow that is waiting: passwordTagStep goes on to the configuration file for 0
// and announces that a resend may start for 1.
void GlobalModel::fireQueryPasswordRequired(int channel, int tag)
{
    fire<OnlineQueryPasswordRequiredCommCmd>(Placement::End, channel, tag);
}

void GlobalModel::fireQueryPasswordValid(int channel, int tag, const QString& password)
{
    fire<OnlineQueryPasswordValidCommCmd>(Placement::End, channel, tag, password);
}

void GlobalModel::fireQueryFileSize(int channel, int fileId)
{
    if (m_closed)
        return;
    // fireQueryFileContent takes no file id and reads this one, so a channel can read one file at
    // a time: a second size query before the last chunk would redirect the remaining reads.
    m_fileIdReading[channel] = fileId;
    fire<OnlineQueryFileSizeCommCmd>(Placement::End, channel, fileId);
}

// Reads the next chunk from the bytes counted so far: a file of 70 bytes takes 32, 32 and 6. At
// the end, or for an empty file, nothing is queued, so the caller has to notice completion itself.
void GlobalModel::fireQueryFileContent(int channel)
{
    const int offset = m_fileBytesRead[channel];
    const int length = chunkLength(kMaxFileChunk, m_fileSize[channel], offset);
    if (length > 0)
        fire<OnlineQueryFileContentCommCmd>(Placement::End, channel, m_fileIdReading[channel], offset, length);
}

void GlobalModel::fireWriteFileSize(int channel, int fileId, std::shared_ptr<QByteArray> content)
{
    fire<OnlineWriteFileSizeCommCmd>(Placement::End, channel, fileId, std::move(content));
}

void GlobalModel::fireWriteFileContent(int channel, int fileId, std::shared_ptr<QByteArray> content, int offset,
                                       int length)
{
    // Placed at the front, so a chunk goes ahead of the commands already waiting, while the size
    // command that begins a write takes its turn at the end.
    fire<OnlineWriteFileContentCommCmd>(Placement::Front, channel, fileId, std::move(content), offset, length);
}

void GlobalModel::writeDeviceConfigFile(int channel, std::shared_ptr<QByteArray> content)
{
    fireWriteFileSize(channel, configFileIdForChannel(channel), std::move(content));
}

void GlobalModel::clearDeviceConfigFile(int channel)
{
    // Clearing is an ordinary write of zero bytes; the buffer is empty but not null.
    fireWriteFileSize(channel, configFileIdForChannel(channel), std::make_shared<QByteArray>());
}

void GlobalModel::firePrepareWriteFile(int channel, int fileId, std::shared_ptr<QByteArray> content)
{
    fire<OnlinePrepareWriteFileCommCmd>(Placement::End, channel, fileId, std::move(content));
}

void GlobalModel::fireReadFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                         int rangeLength, int fileAddress, std::shared_ptr<QByteArray> content,
                                         std::shared_ptr<QByteArray> rangeContent)
{
    // The end is summed in 64 bits because start plus length may exceed an int. For start 4096,
    // length 100, address 4160 and maxChunk 64, the end is 4196 and 36 bytes are read.
    const int length = chunkLength(maxChunk, qint64(rangeStart) + rangeLength, address);
    if (length > 0)
        fire<OnlineReadFlashAddrRangeCommCmd>(Placement::Front, channel, fileId, address, length, rangeStart,
                                              rangeLength, fileAddress, std::move(content), std::move(rangeContent));
}

void GlobalModel::fireEraseFlashAddrRange(int channel, int fileId, int rangeStart, int rangeLength,
                                          std::shared_ptr<QByteArray> rangeContent, const QString& backupFile)
{
    fire<OnlineEraseFlashAddrRangeCommCmd>(Placement::End, channel, fileId, rangeStart, rangeLength,
                                           std::move(rangeContent), backupFile);
}

void GlobalModel::fireWriteFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                          std::shared_ptr<QByteArray> rangeContent, const QString& backupFile)
{
    if (m_closed)
        return;
    // A null buffer counts as empty, which leaves nothing to write unless the address lies before
    // the range start.
    const qint64 end = qint64(rangeStart) + (rangeContent ? rangeContent->size() : 0);
    const int length = chunkLength(maxChunk, end, address);
    if (length == 0)
        return;
    // The write command does not carry the backup file name, unlike the erase command, so it is
    // kept per channel. It is stored only when a chunk is really queued; a closed model or a
    // finished range leaves the former name.
    m_flashBackupFile[channel] = backupFile;
    fire<OnlineWriteFlashAddrRangeCommCmd>(Placement::Front, channel, fileId, address, length, rangeStart,
                                           std::move(rangeContent));
}

void GlobalModel::fireQueryRecordCount(int channel)
{
    fire<OnlineQueryRecordCountCommCmd>(Placement::End, channel);
}

void GlobalModel::fireQueryRecordPackageLength(int channel, int index)
{
    fire<QueryRecordPackageLengthCommCmd>(Placement::End, channel, index);
}

void GlobalModel::fireStartRecord(int channel, int index)
{
    fire<OnlineStartRecordCommCmd>(Placement::End, channel, index);
}

void GlobalModel::fireStopRecord(int channel, int index)
{
    fire<OnlineStopRecordCommCmd>(Placement::End, channel, index);
}

void GlobalModel::fireIoTestSetLevel(int channel, int port, int bit, int level)
{
    fire<OnlineIoTestSetLevelCommCmd>(Placement::End, channel, port, bit, level);
}

// On the microphone channel this follows the record query, after the last package length or at
// once when there are no records; onMicDutInfo then ends the synchronisation.
void GlobalModel::fireMicDutQueryInfo(int channel)
{
    fire<OnlineMicDutQueryInfoCommCmd>(Placement::End, channel);
}

void GlobalModel::fireMicDutSetGain(int channel, int gain)
{
    fire<OnlineMicDutSetGainCommCmd>(Placement::End, channel, gain);
}

void GlobalModel::fireMicDutSetDacGain(int channel, int gain)
{
    fire<OnlineMicDutSetDacGainCommCmd>(Placement::End, channel, gain);
}

void GlobalModel::fireMicDutSetSampleRate(int channel, int rate)
{
    fire<OnlineMicDutSetSampleRateCommCmd>(Placement::End, channel, rate);
}

void GlobalModel::fireMicDutMicSel(int channel, bool select, int mic)
{
    fire<OnlineMicDutMicSelCommCmd>(Placement::End, channel, select, mic);
}

void GlobalModel::fireMicDutStart(int channel)
{
    fire<OnlineMicDutStartCommCmd>(Placement::End, channel);
}

void GlobalModel::fireMicDutStop(int channel)
{
    fire<OnlineMicDutStopCommCmd>(Placement::End, channel);
}

void GlobalModel::fireMicDutStartScan(int channel)
{
    fire<OnlineMicDutStartScanCommCmd>(Placement::End, channel);
}

void GlobalModel::fireMicDutStopScan(int channel)
{
    fire<OnlineMicDutStopScanCommCmd>(Placement::End, channel);
}

void GlobalModel::fireTouchDbgGetAnaVolCfg(int channel, int word)
{
    fire<OnlineTouchDbgGetAnaVolCfg>(Placement::End, channel, word);
}

// The poll repeats, so one still pending is not joined by another; otherwise a slow device would
// let polls pile up.
void GlobalModel::fireQueryResend(int channel)
{
    fire<OnlineQueryResendCommCmd>(Placement::EndUnlessPending, channel);
}

void GlobalModel::fireQuerySysInfo(int channel)
{
    fire<OnlineQuerySysInfoCommCmd>(Placement::EndUnlessPending, channel);
}

void GlobalModel::fireReOpenPort()
{
    // A reopen belongs to the port and not to a channel. It goes to the front because the waiting
    // commands need an open port.
    fire<ReOpenPortCommCmd>(Placement::FrontUnlessPending, DeviceChannel::kNoChannel);
}

// Start and finish both join the end of the queue, so commands queued at the end between the two
// calls stay between them.
void GlobalModel::fireResyncStart(int channel)
{
    fire<InfoResyncStartCommCmd>(Placement::End, channel);
}

void GlobalModel::fireResyncFinished(int channel)
{
    fire<InfoResyncFinishedCommCmd>(Placement::End, channel);
}

void GlobalModel::fireNoop(int channel)
{
    // At the end of the queue, this command comes after everything queued before it, which lets it
    // mark that point.
    fire<NoopCommCmd>(Placement::End, channel, kResendFinishedMarker);
}
