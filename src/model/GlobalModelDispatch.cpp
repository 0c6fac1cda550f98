// Result handling: what each result code of the current connection turns into
// (messages, signals, the next step of an exchange, a retry).
#include "model/GlobalModel.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"

#include <QDebug>

namespace {

// A re-posted command is sent at most this many times more; then it is given
// up, so that a write the device keeps refusing cannot hold the one slot (and
// with it the resend poll) for ever.
constexpr int kMaxRepostAttempts = 5;
constexpr int kSendBufferRetryDelayMs = 500;
constexpr int kResendFinishedMarker = 1;

enum class Mark { Success, SuccessNoLog, Failed, Log };

// The results that only report, with a fixed text.
struct FixedMessage
{
    CommCmdResultTy ty;
    Mark mark;
    const char* text;
};

const FixedMessage kFixedMessages[] = {
    {CCRT_OpenPortFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "open port failed")},
    {CCRT_PortClosed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "serial port closed")},
    {CCRT_InvalidRequest, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "invalid request, not sent")},
    {CCRT_SendBuffer, Mark::SuccessNoLog, QT_TRANSLATE_NOOP("GlobalModel", "send buffer successed")},
    {CCRT_QueryRecordCountFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to query record count")},
    {CCRT_MicDutSetGain, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "mic dut set gain")},
    {CCRT_MicDutSetGainFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to set gain")},
    {CCRT_MicDutSetSampleRate, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "mic dut set samplerate")},
    {CCRT_MicDutSetSampleRateFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to set samplerate")},
    {CCRT_MicDutStart, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "start mic dut")},
    {CCRT_MicDutStartFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to start mic dut")},
    {CCRT_MicDutStop, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "stop mic dut")},
    {CCRT_MicDutStopFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to stop mic dut")},
    {CCRT_MicDutMicSel, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "select mic")},
    {CCRT_MicDutMicSelFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to select mic")},
    {CCRT_MicDutSetDacGain, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "mic dut set dac gain")},
    {CCRT_MicDutSetDacGainFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to set dac gain")},
    {CCRT_MicDutStartScan, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "start scan")},
    {CCRT_MicDutStartScanFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to start scan")},
    {CCRT_MicDutStopScan, Mark::Success, QT_TRANSLATE_NOOP("GlobalModel", "stop scan")},
    {CCRT_MicDutStopScanFailed, Mark::Failed, QT_TRANSLATE_NOOP("GlobalModel", "failed to stop scan")},
};

const FixedMessage* fixedMessageFor(CommCmdResultTy ty)
{
    for (const FixedMessage& m : kFixedMessages) {
        if (m.ty == ty)
            return &m;
    }
    return nullptr;
}

// The command as its own kind; null when it is not one.
template <class T>
const T* as(const std::shared_ptr<CommCmd>& cmd)
{
    return dynamic_cast<const T*>(cmd.get());
}

bool isFileWriteKind(CommCmdKind kind)
{
    switch (kind) {
    case CommCmdKind::WriteFileSize:
    case CommCmdKind::WriteFileContent:
    case CommCmdKind::PrepareWriteFile:
    case CommCmdKind::ReadFlashAddrRange:
    case CommCmdKind::EraseFlashAddrRange:
    case CommCmdKind::WriteFlashAddrRange:
        return true;
    default:
        return false;
    }
}

} // namespace

void GlobalModel::emitMessage(int mark, const QString& text)
{
    switch (Mark(mark)) {
    case Mark::Success:
        emit infoCommandSuccessed(text);
        break;
    case Mark::SuccessNoLog:
        emit infoCommandSuccessedNoLog(text);
        break;
    case Mark::Failed:
        emit infoCommandFailed(text);
        break;
    case Mark::Log:
        emit infoLog(text);
        break;
    }
}

GlobalModel::ResultOutcome GlobalModel::dispatchResult(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd)
{
    // A good answer ends a run of failed query steps.
    if (ty == cmd->descriptor().ok)
        m_queryStepFailures = 0;
    const ResultOutcome outcome = dispatchByCode(ty, cmd);
    if (outcome == ResultOutcome::Completed)
        m_repostAttempts = 0;
    return outcome;
}

GlobalModel::ResultOutcome GlobalModel::repostBounded(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd,
                                                      int preDelayMs)
{
    if (m_repostAttempts < kMaxRepostAttempts) {
        ++m_repostAttempts;
        return repostInFlight(cmd, preDelayMs);
    }
    qDebug() << "giving up" << cmd->descriptor().name << "after" << m_repostAttempts + 1 << "attempts";
    // A file write must still end in a failure its caller hears of.
    if (isFileWriteKind(cmd->kind()))
        onWriteFileFailed(*cmd, ty);
    else if (initialQueryRunning())
        reportNotAnswering(cmd->channel());
    return ResultOutcome::Completed;
}

GlobalModel::ResultOutcome GlobalModel::dispatchByCode(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd)
{
    const int ch = cmd->channel();
    if (const FixedMessage* fixed = fixedMessageFor(ty)) {
        emitMessage(int(fixed->mark), tr(fixed->text));
        // A request that was never sent ends a file write like a failed step.
        if (ty == CCRT_InvalidRequest && isFileWriteKind(cmd->kind()))
            onWriteFileFailed(*cmd, ty);
        return ResultOutcome::Completed;
    }

    switch (ty) {
    // --- Port -------------------------------------------------------------------------
    case CCRT_OpenPort:
        emit infoCommandSuccessed(tr("open port successed"));
        onPortOpened(ch);
        break;
    case CCRT_ReOpenPort:
        emit infoCommandSuccessed(tr("reopen port successed"));
        m_reopenAllowed = true;
        break;
    case CCRT_ReOpenPortFailed:
        emit infoCommandFailed(tr("reopen failed"));
        m_reopenAllowed = true;
        break;
    case CCRT_PortNotOpen:
        onPortNotOpen(*cmd);
        break;
    case CCRT_InvalidReplyChecksum:
        emit infoCommandFailed(tr("check sum error, retry"));
        return repostBounded(ty, cmd);
    case CCRT_Timeout:
        emit infoCommandFailed(tr("command failed, timeout"));
        if (cmd->kind() == CommCmdKind::QueryResend)
            onQueryResendFailed(ch);
        else if (isFileWriteKind(cmd->kind()))
            onWriteFileFailed(*cmd, ty);
        else if (initialQueryRunning())
            // The threaded links re-send before they time out: the device is not there.
            reportNotAnswering(ch);
        break;
    case CCRT_UnknownCommand:
        switch (cmd->kind()) {
        case CommCmdKind::QueryFileSize:
            // No such file on the device: not an error.
            onReadConfigFileUnsupported(ch, *cmd);
            break;
        case CommCmdKind::QueryResend:
            break;
        case CommCmdKind::QuerySysInfo:
            emit sysInfoNotSupported();
            break;
        default:
            // A write the device refuses must still end, so its caller can go on.
            if (isFileWriteKind(cmd->kind()))
                onWriteFileFailed(*cmd, ty);
            else
                emit infoCommandFailed(tr("unknown command"));
            break;
        }
        break;

    // --- Resend poll ------------------------------------------------------------------
    case CCRT_QueryResend:
        if (const auto* q = as<OnlineQueryResendCommCmd>(cmd))
            onQueryResendAnswered(ch, q->resendRequired());
        break;
    case CCRT_QueryResendFailed:
        onQueryResendFailed(ch);
        break;

    // --- Initial query ----------------------------------------------------------------
    case CCRT_QueryVersion:
        if (const auto* q = as<OnlineQueryVersionCommCmd>(cmd)) {
            emit infoCommandSuccessed(
                tr("query version : %1, sdk %2").arg(EQVer::toString(q->version()), q->sdkName()));
            onVersionAnswered(ch, q->version(), q->sdkName());
        }
        break;
    case CCRT_QueryVersionFailed:
        emit infoCommandFailed(tr("failed to query version"));
        retryQueryStep(ch, [this, ch] { fireQueryVersion(ch); });
        break;
    case CCRT_QueryEQGroupCount:
        if (const auto* q = as<OnlineQueryEQGroupCountCommCmd>(cmd)) {
            emit infoLog(tr("EQ Group Id Count = %1").arg(q->eqGroupCount()));
            onEqGroupCount(ch, q->eqGroupCount());
        }
        break;
    case CCRT_QueryEQGroupCountFailed:
        emit infoCommandFailed(tr("failed to query eq group count, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryEQGroupCount(ch); });
        break;
    case CCRT_QueryEQGroupRange:
        if (const auto* q = as<OnlineQueryEQGroupRangeCommCmd>(cmd))
            onEqGroupRange(ch, q->eqGroupIds());
        break;
    case CCRT_QueryEQGroupRangeFailed:
        emit infoCommandFailed(tr("failed to query eq group range, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryEQGroupRange(ch); });
        break;
    case CCRT_EQQueryValidPoints:
        if (const auto* q = as<OnlineEQQueryValidPointsCommCmd>(cmd))
            onValidPoints(ch, q->eqGroupId(), q->validPoints());
        break;
    case CCRT_EQQueryValidPointsFailed:
        emit infoCommandFailed(tr("failed to query valid points of, retry"));
        retryQueryStep(ch, [this, ch] { fireEQQueryValidPoints(ch); });
        break;
    case CCRT_QueryModeCount:
        if (const auto* q = as<OnlineQueryModeCountCommCmd>(cmd))
            onModeCount(ch, q->modeCount());
        break;
    case CCRT_QueryModeCountFailed:
        emit infoCommandFailed(tr("failed to query mode count, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryModeCount(ch); });
        break;
    case CCRT_QueryModeName:
        if (const auto* q = as<OnlineQueryModeNameCommCmd>(cmd))
            onModeName(ch, q->modeName());
        break;
    case CCRT_QueryModeNameFailed:
        emit infoCommandFailed(tr("failed to query mode name, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryModeName(ch); });
        break;
    case CCRT_QueryModeSeqNumber:
        if (const auto* q = as<OnlineQueryModeSeqNumberCommCmd>(cmd))
            onModeSeq(ch, q->seqNumber());
        break;
    case CCRT_QueryModeSeqNumberFailed:
        emit infoCommandFailed(tr("failed to query mode seq number, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryModeSeqNumber(ch); });
        break;
    case CCRT_QueryModeEnableGroupCount:
        if (const auto* q = as<OnlineQueryModeEnableGroupCountCommCmd>(cmd))
            onModeGroupCount(ch, q->groupCount());
        break;
    case CCRT_QueryModeEnableGroupCountFailed:
        emit infoCommandFailed(tr("failed to query mode enable group count, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryModeEnableGroupCount(ch); });
        break;
    case CCRT_QueryModeEnableGroupRange:
        if (const auto* q = as<OnlineQueryModeEnableGroupRangeCommCmd>(cmd))
            onModeGroupRange(ch, q->groupIds());
        break;
    case CCRT_QueryModeEnableGroupRangeFailed:
        emit infoCommandFailed(tr("faile to query mode enable group range, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryModeEnableGroupRange(ch); });
        break;

    // --- Password ---------------------------------------------------------------------
    case CCRT_QueryPasswordRequired:
        if (const auto* q = as<OnlineQueryPasswordRequiredCommCmd>(cmd)) {
            if (q->passwordRequired())
                emit infoRequiredPassword(ch, q->tag());
            else
                passwordTagStep(ch, q->tag());
        }
        break;
    case CCRT_QueryPasswordRequiredFailed:
        emit infoCommandFailed(tr("failed to query password, retry"));
        return repostBounded(ty, cmd);
    case CCRT_QueryPasswordValid:
        if (const auto* q = as<OnlineQueryPasswordValidCommCmd>(cmd)) {
            if (q->passwordValid())
                passwordTagStep(ch, q->tag());
            else
                emit infoInvalidPassword(ch);
        }
        break;
    case CCRT_QueryPasswordValidFailed:
        emit infoInvalidPassword(ch);
        emit infoLog(tr("invalid password"));
        break;

    // --- Device files -------------------------------------------------------------------
    case CCRT_QueryFileSize:
        if (const auto* q = as<OnlineQueryFileSizeCommCmd>(cmd))
            onFileSizeResult(*q);
        break;
    case CCRT_QueryFileSizeFailed:
        emit infoCommandFailed(tr("failed to query file size, retry"));
        if (const auto* q = as<OnlineQueryFileSizeCommCmd>(cmd)) {
            const int fileId = q->fileId();
            retryQueryStep(ch, [this, ch, fileId] { fireQueryFileSize(ch, fileId); });
        }
        break;
    case CCRT_QueryFileContent:
        if (const auto* q = as<OnlineQueryFileContentCommCmd>(cmd))
            onFileContentResult(*q);
        break;
    case CCRT_QueryFileContentFailed:
        emit infoCommandFailed(tr("failed to query file content, retry"));
        retryQueryStep(ch, [this, ch] { fireQueryFileContent(ch); });
        break;
    case CCRT_WriteFileSize:
        if (const auto* q = as<OnlineWriteFileSizeCommCmd>(cmd))
            onWriteFileSizeResult(*q);
        break;
    case CCRT_WriteFileSizeFailed:
        emit infoCommandFailed(tr("failed to write file size, retry"));
        return repostBounded(ty, cmd);
    case CCRT_WriteFileContent:
        if (const auto* q = as<OnlineWriteFileContentCommCmd>(cmd))
            onWriteFileContentResult(*q);
        break;
    case CCRT_WriteFileContentFailed:
        if (const auto* q = as<OnlineWriteFileContentCommCmd>(cmd))
            emit infoCommandFailed(tr("failed to write file content offset=%1, size=%2, retry")
                                       .arg(q->offset())
                                       .arg(q->length()));
        return repostBounded(ty, cmd);
    case CCRT_PrepareWriteFile:
        if (const auto* q = as<OnlinePrepareWriteFileCommCmd>(cmd))
            onPrepareWriteFileResult(*q);
        break;
    case CCRT_ReadFlashAddrRange:
        if (const auto* q = as<OnlineReadFlashAddrRangeCommCmd>(cmd))
            onReadFlashAddrRangeResult(*q);
        break;
    case CCRT_EraseFlashAddrRange:
        if (const auto* q = as<OnlineEraseFlashAddrRangeCommCmd>(cmd))
            onEraseFlashAddrRangeResult(*q);
        break;
    case CCRT_WriteFlashAddrRange:
        if (const auto* q = as<OnlineWriteFlashAddrRangeCommCmd>(cmd))
            onWriteFlashAddrRangeResult(*q);
        break;
    case CCRT_WriteFileContentRejected:
    case CCRT_PrepareWriteFileFailed:
    case CCRT_ReadFlashAddrRangeFailed:
    case CCRT_EraseFlashAddrRangeFailed:
    case CCRT_WriteFlashAddrRangeFailed:
        onWriteFileFailed(*cmd, ty);
        break;

    // --- Modes --------------------------------------------------------------------------
    case CCRT_ChangeMode:
        if (const auto* q = as<OnlineChangeModeCommCmd>(cmd))
            onModeChanged(ch, q->mode());
        break;
    case CCRT_ChangeModeFailed:
        emit infoCommandFailed(tr("change mode failed, retry"));
        if (const auto* q = as<OnlineChangeModeCommCmd>(cmd)) {
            const int mode = q->mode();
            retryQueryStep(ch, [this, ch, mode] { fireChangeMode(ch, mode); });
        }
        break;

    // --- Records and microphone test ------------------------------------------------------
    case CCRT_QueryRecordCount:
        if (const auto* q = as<OnlineQueryRecordCountCommCmd>(cmd))
            onRecordCount(ch, q->recordCount());
        break;
    case CCRT_QueryRecordPackageLength:
        if (const auto* q = as<QueryRecordPackageLengthCommCmd>(cmd))
            onRecordPackageLength(ch, q->recordIndex(), q->packageLength());
        break;
    case CCRT_QueryRecordPackageLengthFailed:
        if (const auto* q = as<QueryRecordPackageLengthCommCmd>(cmd))
            emit infoCommandFailed(tr("failed to query record package for %1").arg(q->recordIndex()));
        break;
    case CCRT_StartRecord:
    case CCRT_StartRecordFailed:
        if (const auto* q = as<OnlineStartRecordCommCmd>(cmd)) {
            if (ty == CCRT_StartRecord)
                emit infoCommandSuccessed(tr("star record: %1").arg(q->recordIndex()));
            else
                emit infoCommandFailed(tr("failed to start record %1").arg(q->recordIndex()));
        }
        break;
    case CCRT_StopRecord:
    case CCRT_StopRecordFailed:
        if (const auto* q = as<OnlineStopRecordCommCmd>(cmd)) {
            if (ty == CCRT_StopRecord)
                emit infoCommandSuccessed(tr("stop record: %1").arg(q->recordIndex()));
            else
                emit infoCommandFailed(tr("failed to stop record %1").arg(q->recordIndex()));
        }
        break;
    case CCRT_IoTestSetLevel:
    case CCRT_IoTestSetLevelFailed:
        if (const auto* q = as<OnlineIoTestSetLevelCommCmd>(cmd)) {
            if (ty == CCRT_IoTestSetLevel)
                emit infoCommandSuccessed(tr("set io level port=%1, bit=%2, lev=%3")
                                              .arg(q->port())
                                              .arg(q->bit())
                                              .arg(q->level()));
            else
                emit infoCommandFailed(tr("failed to set io level port=%1, bit=%2, lev=%3")
                                           .arg(q->port())
                                           .arg(q->bit())
                                           .arg(q->level()));
        }
        break;
    case CCRT_MicDutQueryInfo:
        if (const auto* q = as<OnlineMicDutQueryInfoCommCmd>(cmd))
            onMicDutInfo(ch, q->info());
        break;
    case CCRT_MicDutQueryInfoFailed:
        emit infoCommandFailed(tr("failed to query info"));
        retryQueryStep(ch, [this, ch] { fireMicDutQueryInfo(ch); });
        break;

    // --- Resynchronisation markers ----------------------------------------------------------
    case CCRT_InfoResyncStart:
        qDebug() << "info resync start";
        emit infoResyncStart(ch);
        break;
    case CCRT_InfoResyncFinished:
        qDebug() << "info resync finished";
        emit infoResyncFinished(ch);
        break;
    case CCRT_InfoResyncFinishedFailed:
        qDebug() << "info resync failed";
        emit infoResyncFinishedFailed(ch);
        break;
    case CCRT_Noop:
        if (const auto* q = as<NoopCommCmd>(cmd)) {
            if (q->marker() == kResendFinishedMarker)
                emit infoResendFinished(ch);
        }
        break;

    // --- System information and touch configuration -----------------------------------------
    case CCRT_QuerySysInfo:
        if (const auto* q = as<OnlineQuerySysInfoCommCmd>(cmd))
            emit sysInfoUpdate(q->sysInfo());
        qDebug() << "CCRT_QuerySysInfo";
        break;
    case CCRT_QuerySysInfoFailed:
        qDebug() << "CCRT_QuerySysInfoFailed";
        break;
    case CCRT_QuerySysInfoNotSuported:
        qDebug() << "CCRT_QuerySysInfoFailed";
        emit sysInfoNotSupported();
        break;
    case CCRT_OnlineTouchDebugGetAnaCfg:
        if (const auto* q = as<OnlineTouchDbgGetAnaVolCfg>(cmd))
            emit touchDebugAnaCfg(q->anaVolCfg());
        qDebug() << "CCRT_OnlineTouchDebugGetAnaCfg";
        break;
    case CCRT_OnlineTouchDebugGetAnaCfgNotSuported:
        qDebug() << "CCRT_OnlineTouchDebugGetAnaCfgNotSuported";
        emit touchDebugAnaCfgNotSupported();
        break;

    case CCRT_SendBufferFailed:
        emit infoCommandFailed(tr("send buffer failed"));
        return repostBounded(ty, cmd, kSendBufferRetryDelayMs);

    default:
        qDebug() << "other";
        break;
    }
    return ResultOutcome::Completed;
}
