// Result handling: what each result code of the current connection turns into
// (messages, signals, the next step of an exchange, a retry).
#include "model/GlobalModel.h"

#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"

#include <QDebug>

#include <array>

namespace {

// A re-posted command is sent at most this many times more; then it is given
// up, so that a write the device keeps refusing cannot hold the one slot (and
// with it the resend poll) for ever.
constexpr int kMaxRepostAttempts = 5;
// Only the CCRT_SendBufferFailed row uses this delay; the other repost rows leave repostDelayMs at
// 0.
constexpr int kSendBufferRetryDelayMs = 500;
// A CCRT_Noop result whose marker equals this value raises infoResendFinished; a Noop with another
// marker has no effect.
constexpr int kResendFinishedMarker = 1;

// Picks the signal emitMessage raises. It travels there as an int, since a type of this unnamed
// namespace cannot appear in the class declaration.
enum class Mark { Success, SuccessNoLog, Failed, Log, None };
// Retry and Repost make dispatchByCode return before its switch, so a case for such a code would
// never run. Handler goes on into the switch.
enum class Next { Handler, Retry, Repost };
// What fills the message's placeholders: nothing, the command's record index, or
// the port, bit and level of the IO command.
enum class Arg { None, RecordIndex, IoLevel };

using ChannelStep = void (GlobalModel::*)(int);
using PlainSignal = void (GlobalModel::*)();

// What a result code turns into when that needs no logic: a message, a debug line,
// a signal with the channel (or without anything), and the next step: a fresh
// request of the same step (Retry, with the step's request method), the same
// command again (Repost, after repostDelayMs on the synchronous link), or the case
// of dispatchByCode that holds the code's logic (Handler; the message comes first).
struct ResultRow
{
    // The lookup key. Each code should have one row: with two, the later one in the table would
    // win in the index.
    CommCmdResultTy ty;
    Mark mark;
    // Untranslated source text; it may be null only together with Mark::None, because for any
    // other mark it is handed to tr().
    const char* text;
    const char* debug = nullptr;
    ChannelStep channelSignal = nullptr;
    PlainSignal plainSignal = nullptr;
    Next next = Next::Handler;
    // Must be set whenever next is Retry: dispatchByCode calls through it without a null check. It
    // takes just the channel, so a step that needs more arguments is retried in the switch
    // instead.
    ChannelStep retry = nullptr;
    int repostDelayMs = 0;
    // Has to agree with the placeholders in text: RecordIndex fills %1, IoLevel fills %1 to %3.
    Arg arg = Arg::None;
};

// Marks the literal for lupdate under the GlobalModel context and leaves it unchanged. The context
// must match the class whose tr() looks the text up in messageText, or no translation is found.
#define TR(text) QT_TRANSLATE_NOOP("GlobalModel", text)
using G = GlobalModel;

// The row helpers fill ResultRow by position, so reordering its fields or inserting one in the
// middle means changing them too. The three nulls here are debug, channelSignal and plainSignal.
ResultRow retryRow(CommCmdResultTy ty, const char* text, ChannelStep retry)
{
    return {ty, Mark::Failed, text, nullptr, nullptr, nullptr, Next::Retry, retry};
}

ResultRow repostRow(CommCmdResultTy ty, const char* text, int delayMs = 0)
{
    return {ty, Mark::Failed, text, nullptr, nullptr, nullptr, Next::Repost, nullptr, delayMs};
}

// The mark stays free here because these codes come as success and failure pairs that name the
// same arguments. The next step stays Handler.
ResultRow argRow(CommCmdResultTy ty, Mark mark, const char* text, Arg arg)
{
    ResultRow row{ty, mark, text};
    row.arg = arg;
    return row;
}

// Gives no user message, and next stays Handler. A code built this way still enters the switch,
// where the default case keeps quiet because a row exists.
ResultRow debugRow(CommCmdResultTy ty, const char* debug, ChannelStep channelSignal = nullptr,
                   PlainSignal plainSignal = nullptr)
{
    return {ty, Mark::None, nullptr, debug, channelSignal, plainSignal};
}

const std::vector<ResultRow>& resultRows()
{
    // Built on the first call and const from then on. The index in resultRowFor keeps pointers to
    // these elements, so the vector must not grow or be reordered afterwards.
    static const std::vector<ResultRow> rows = {
        {CCRT_OpenPort, Mark::Success, TR("open port successed")},
        {CCRT_OpenPortFailed, Mark::Failed, TR("open port failed")},
        {CCRT_ReOpenPort, Mark::Success, TR("reopen port successed")},
        {CCRT_ReOpenPortFailed, Mark::Failed, TR("reopen failed")},
        {CCRT_PortClosed, Mark::Failed, TR("serial port closed")},
        {CCRT_InvalidRequest, Mark::Failed, TR("invalid request, not sent")},
        {CCRT_Timeout, Mark::Failed, TR("command failed, timeout")},
        {CCRT_SendBuffer, Mark::SuccessNoLog, TR("send buffer successed")},
        repostRow(CCRT_InvalidReplyChecksum, TR("check sum error, retry")),
        repostRow(CCRT_SendBufferFailed, TR("send buffer failed"), kSendBufferRetryDelayMs),
        repostRow(CCRT_QueryPasswordRequiredFailed, TR("failed to query password, retry")),
        repostRow(CCRT_WriteFileSizeFailed, TR("failed to write file size, retry")),
        retryRow(CCRT_QueryVersionFailed, TR("failed to query version"), &G::fireQueryVersion),
        retryRow(CCRT_QueryEQGroupCountFailed, TR("failed to query eq group count, retry"), &G::fireQueryEQGroupCount),
        retryRow(CCRT_QueryEQGroupRangeFailed, TR("failed to query eq group range, retry"), &G::fireQueryEQGroupRange),
        retryRow(CCRT_EQQueryValidPointsFailed, TR("failed to query valid points of, retry"),
                 &G::fireEQQueryValidPoints),
        retryRow(CCRT_QueryModeCountFailed, TR("failed to query mode count, retry"), &G::fireQueryModeCount),
        retryRow(CCRT_QueryModeNameFailed, TR("failed to query mode name, retry"), &G::fireQueryModeName),
        retryRow(CCRT_QueryModeSeqNumberFailed, TR("failed to query mode seq number, retry"),
                 &G::fireQueryModeSeqNumber),
        retryRow(CCRT_QueryModeEnableGroupCountFailed, TR("failed to query mode enable group count, retry"),
                 &G::fireQueryModeEnableGroupCount),
        retryRow(CCRT_QueryModeEnableGroupRangeFailed, TR("faile to query mode enable group range, retry"),
                 &G::fireQueryModeEnableGroupRange),
        retryRow(CCRT_QueryFileContentFailed, TR("failed to query file content, retry"), &G::fireQueryFileContent),
        retryRow(CCRT_MicDutQueryInfoFailed, TR("failed to query info"), &G::fireMicDutQueryInfo),
        {CCRT_QueryFileSizeFailed, Mark::Failed, TR("failed to query file size, retry")},
        {CCRT_ChangeModeFailed, Mark::Failed, TR("change mode failed, retry")},
        retryRow(CCRT_QueryRecordCountFailed, TR("failed to query record count"), &G::fireQueryRecordCount),
        argRow(CCRT_QueryRecordPackageLengthFailed, Mark::Failed, TR("failed to query record package for %1"),
               Arg::RecordIndex),
        argRow(CCRT_StartRecord, Mark::Success, TR("star record: %1"), Arg::RecordIndex),
        argRow(CCRT_StartRecordFailed, Mark::Failed, TR("failed to start record %1"), Arg::RecordIndex),
        argRow(CCRT_StopRecord, Mark::Success, TR("stop record: %1"), Arg::RecordIndex),
        argRow(CCRT_StopRecordFailed, Mark::Failed, TR("failed to stop record %1"), Arg::RecordIndex),
        argRow(CCRT_IoTestSetLevel, Mark::Success, TR("set io level port=%1, bit=%2, lev=%3"), Arg::IoLevel),
        argRow(CCRT_IoTestSetLevelFailed, Mark::Failed, TR("failed to set io level port=%1, bit=%2, lev=%3"),
               Arg::IoLevel),
        {CCRT_MicDutSetGain, Mark::Success, TR("mic dut set gain")},
        {CCRT_MicDutSetGainFailed, Mark::Failed, TR("failed to set gain")},
        {CCRT_MicDutSetSampleRate, Mark::Success, TR("mic dut set samplerate")},
        {CCRT_MicDutSetSampleRateFailed, Mark::Failed, TR("failed to set samplerate")},
        {CCRT_MicDutStart, Mark::Success, TR("start mic dut")},
        {CCRT_MicDutStartFailed, Mark::Failed, TR("failed to start mic dut")},
        {CCRT_MicDutStop, Mark::Success, TR("stop mic dut")},
        {CCRT_MicDutStopFailed, Mark::Failed, TR("failed to stop mic dut")},
        {CCRT_MicDutMicSel, Mark::Success, TR("select mic")},
        {CCRT_MicDutMicSelFailed, Mark::Failed, TR("failed to select mic")},
        {CCRT_MicDutSetDacGain, Mark::Success, TR("mic dut set dac gain")},
        {CCRT_MicDutSetDacGainFailed, Mark::Failed, TR("failed to set dac gain")},
        {CCRT_MicDutStartScan, Mark::Success, TR("start scan")},
        {CCRT_MicDutStartScanFailed, Mark::Failed, TR("failed to start scan")},
        {CCRT_MicDutStopScan, Mark::Success, TR("stop scan")},
        {CCRT_MicDutStopScanFailed, Mark::Failed, TR("failed to stop scan")},
        debugRow(CCRT_InfoResyncStart, "info resync start", &G::infoResyncStart),
        debugRow(CCRT_InfoResyncFinished, "info resync finished", &G::infoResyncFinished),
        debugRow(CCRT_InfoResyncFinishedFailed, "info resync failed", &G::infoResyncFinishedFailed),
        debugRow(CCRT_QuerySysInfoFailed, "CCRT_QuerySysInfoFailed"),
        debugRow(CCRT_QuerySysInfoNotSuported, "CCRT_QuerySysInfoFailed", nullptr, &G::sysInfoNotSupported),
        debugRow(CCRT_OnlineTouchDebugGetAnaCfgNotSuported, "CCRT_OnlineTouchDebugGetAnaCfgNotSuported", nullptr,
                 &G::touchDebugAnaCfgNotSupported),
    };
    return rows;
}

#undef TR

// Codes run from 0 to just under this; looked up by index, once per result.
constexpr int kResultCodeLimit = 128;

// Returns null for a code without a row as well as for one outside the index, and the caller then
// relies on its switch alone.
const ResultRow* resultRowFor(CommCmdResultTy ty)
{
    static const std::array<const ResultRow*, kResultCodeLimit> byCode = [] {
        // The braces set every slot to null, which is how a code without a row is told apart.
        std::array<const ResultRow*, kResultCodeLimit> index{};
        for (const ResultRow& row : resultRows()) {
            // A row whose code lies outside the index is dropped without a sign: with the limit at
            // 128, a row for code 130 would never be found. Raise kResultCodeLimit when codes
            // reach it.
            if (row.ty >= 0 && row.ty < kResultCodeLimit)
                index[size_t(row.ty)] = &row;
        }
        return index;
    }();
    return ty >= 0 && ty < kResultCodeLimit ? byCode[size_t(ty)] : nullptr;
}

// The command as its own kind; null when it is not one.
template <class T>
const T* as(const std::shared_ptr<CommCmd>& cmd)
{
    // The result is a borrowed pointer, valid only while the shared pointer holds the command.
    // Callers test it, so a result that arrives with a command of another type is skipped and not
    // misread.
    return dynamic_cast<const T*>(cmd.get());
}

// Decides whether a refused, timed-out, unsendable or given-up command must end in
// onWriteFileFailed. The flash read and erase kinds count as well as the writes. A new kind of
// write step has to be listed here, or its failure would not reach that handler on those paths.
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

// A message that names the command's arguments needs a command of the right kind.
bool messageArgsMissing(Arg arg, const CommCmd& cmd)
{
    // When this returns true, dispatchByCode drops only the message; the row's signals and its
    // next step still happen.
    switch (arg) {
    case Arg::RecordIndex:
        return !dynamic_cast<const OnlineStartRecordCommCmd*>(&cmd) && !dynamic_cast<const OnlineStopRecordCommCmd*>(&cmd)
               && !dynamic_cast<const QueryRecordPackageLengthCommCmd*>(&cmd);
    case Arg::IoLevel:
        // This check is what makes the static_cast in messageText valid, so the two must name the
        // same type.
        return !dynamic_cast<const OnlineIoTestSetLevelCommCmd*>(&cmd);
    case Arg::None:
        break;
    }
    return false;
}

// Tries the same three types that messageArgsMissing accepts. A further command with a record
// index has to be added in both places: missing there, its message is dropped; missing here, the
// message shows index 0.
int recordIndexOf(const CommCmd& cmd)
{
    if (const auto* c = dynamic_cast<const OnlineStartRecordCommCmd*>(&cmd))
        return c->recordIndex();
    if (const auto* c = dynamic_cast<const OnlineStopRecordCommCmd*>(&cmd))
        return c->recordIndex();
    if (const auto* c = dynamic_cast<const QueryRecordPackageLengthCommCmd*>(&cmd))
        return c->recordIndex();
    return 0;
}

QString messageText(const char* text, Arg arg, const CommCmd& cmd)
{
    // Translated at the moment of sending and not when the table is built, so the text follows the
    // translator installed at that time.
    const QString translated = GlobalModel::tr(text);
    switch (arg) {
    case Arg::RecordIndex:
        return translated.arg(recordIndexOf(cmd));
    case Arg::IoLevel: {
        // Unchecked cast: call this with Arg::IoLevel only after messageArgsMissing has returned
        // false for the same command.
        const auto& io = static_cast<const OnlineIoTestSetLevelCommCmd&>(cmd);
        // Each arg() fills the lowest-numbered placeholder still left, so the call order decides
        // the meaning: port 2, bit 5, level 1 gives "port=2, bit=5, lev=1".
        return translated.arg(io.port()).arg(io.bit()).arg(io.level());
    }
    case Arg::None:
        break;
    }
    return translated;
}

} // namespace

// The mark is an int that is cast back to Mark; a value outside the enum matches no case and emits
// nothing.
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
    case Mark::None:
        break;
    }
}

// Entry point for one result; cmd must not be null, as it is dereferenced at once. Two counters
// are kept around the dispatch: m_queryStepFailures is cleared before it, so the handlers of a
// good answer already see zero, and m_repostAttempts after it, once the outcome is known.
GlobalModel::ResultOutcome GlobalModel::dispatchResult(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd)
{
    // A good answer ends a run of failed query steps.
    if (ty == cmd->descriptor().ok)
        m_queryStepFailures = 0;
    const ResultOutcome outcome = dispatchByCode(ty, cmd);
    // A repost that reports another outcome keeps its count, so the attempts of one command add
    // up. Completed clears it, and the next command starts with the full allowance.
    if (outcome == ResultOutcome::Completed)
        m_repostAttempts = 0;
    return outcome;
}

// Sends the same command again while attempts remain, otherwise ends it. The count lives in
// m_repostAttempts and not in the command, which works because dispatchResult clears it whenever a
// command completes.
GlobalModel::ResultOutcome GlobalModel::repostBounded(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd,
                                                      int preDelayMs)
{
    // Worked through with a limit of 5: failures one to five find counts 0 to 4 and each leads to
    // another send; the sixth failure finds 5 and gives up, after six sends in all.
    if (m_repostAttempts < kMaxRepostAttempts) {
        ++m_repostAttempts;
        return repostInFlight(cmd, preDelayMs);
    }
    // The added 1 is the first, ordinary send, which m_repostAttempts does not count: 5 reposts
    // are logged as 6 attempts.
    qDebug() << "giving up" << cmd->descriptor().name << "after" << m_repostAttempts + 1 << "attempts";
    // A file write must still end in a failure its caller hears of.
    if (isFileWriteKind(cmd->kind()))
        onWriteFileFailed(*cmd, ty);
    else if (initialQueryRunning())
        reportNotAnswering(cmd->channel());
    // Giving up counts as Completed, so dispatchResult resets the attempt count and the failed
    // command does not use up the allowance of the one after it.
    return ResultOutcome::Completed;
}

// Works in two stages: the table row gives message, debug line and signals in that order, then
// either a retry or repost returns at once or the switch runs the code's own logic. A code may
// have a row, a case, or both.
GlobalModel::ResultOutcome GlobalModel::dispatchByCode(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd)
{
    // Copied out of the command so that the retry closures below can capture it by value.
    const int ch = cmd->channel();
    const ResultRow* row = resultRowFor(ty);
    if (row) {
        if (row->mark != Mark::None && !messageArgsMissing(row->arg, *cmd))
            emitMessage(int(row->mark), messageText(row->text, row->arg, *cmd));
        if (row->debug)
            qDebug() << row->debug;
        // The pointer holds a signal, so this call emits it. Slots connected directly run here,
        // before the retry, repost or switch that follows.
        if (row->channelSignal)
            (this->*row->channelSignal)(ch);
        if (row->plainSignal)
            (this->*row->plainSignal)();
        switch (row->next) {
        case Next::Retry: {
            const ChannelStep retry = row->retry;
            // The closure holds the model pointer, the channel and the method pointer, and nothing
            // of the command, so it does not depend on the command's lifetime. The retry is a
            // fresh request made by the step's own method.
            retryQueryStep(ch, [this, ch, retry] { (this->*retry)(ch); });
            return ResultOutcome::Completed;
        }
        case Next::Repost:
            // The only outcome taken from the table that may differ from Completed; it is passed
            // up unchanged because dispatchResult decides by it whether to keep the attempt count.
            return repostBounded(ty, cmd, row->repostDelayMs);
        case Next::Handler:
            break;
        }
    }

    // Reached by codes without a row and by rows with Next::Handler. For the latter the message
    // has already gone out, so a case should not send it again.
    switch (ty) {
    // --- Port -------------------------------------------------------------------------
    case CCRT_OpenPort:
        onPortOpened(ch);
        break;
    case CCRT_ReOpenPort:
        // Set after a failed reopen too, so that one failure does not leave the flag down.
        m_reopenAllowed = true;
        break;
    case CCRT_ReOpenPortFailed:
        m_reopenAllowed = true;
        break;
    case CCRT_PortNotOpen:
        onPortNotOpen(*cmd);
        break;
    case CCRT_InvalidRequest:
        // A request that was never sent ends a file write like a failed step.
        if (isFileWriteKind(cmd->kind()))
            onWriteFileFailed(*cmd, ty);
        break;
    case CCRT_Timeout:
        // The order of these tests matters: the resend poll and file writes have their own failure
        // handlers and must be taken out before the general check for a running initial query. A
        // timeout that fits none of them ends with the row's message alone.
        if (cmd->kind() == CommCmdKind::QueryResend)
            onQueryResendFailed(ch);
        else if (isFileWriteKind(cmd->kind()))
            onWriteFileFailed(*cmd, ty);
        else if (initialQueryRunning())
            // The threaded links re-send before they time out: the device is not there.
            reportNotAnswering(ch);
        break;
    // This code has no row, so nothing has been reported yet; only the default branch below shows
    // the user a message.
    case CCRT_UnknownCommand:
        switch (cmd->kind()) {
        case CommCmdKind::QueryFileSize:
            // No such file on the device: not an error.
            onReadConfigFileUnsupported(ch, *cmd);
            break;
        // A device that does not know the resend poll is passed over silently here, unlike a
        // timeout of the same command, which goes to onQueryResendFailed.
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
        // The pattern of the cases below: the answer is read from the command itself, and if the
        // command is of another type the case does nothing and the result still counts as
        // Completed.
        if (const auto* q = as<OnlineQueryResendCommCmd>(cmd))
            onQueryResendAnswered(ch, q->resendRequired());
        break;
    case CCRT_QueryResendFailed:
        onQueryResendFailed(ch);
        break;

    // --- Initial query ----------------------------------------------------------------
    case CCRT_QueryVersion:
        if (const auto* q = as<OnlineQueryVersionCommCmd>(cmd)) {
            // Both values go into one arg() call, which replaces them in a single pass; with
            // chained calls, a "%2" inside the version text would be taken for a placeholder.
            emit infoCommandSuccessed(
                tr("query version : %1, sdk %2").arg(EQVer::toString(q->version()), q->sdkName()));
            // Called after the message, so the version is reported before whatever the handler
            // starts.
            onVersionAnswered(ch, q->version(), q->sdkName());
        }
        break;
    case CCRT_QueryEQGroupCount:
        if (const auto* q = as<OnlineQueryEQGroupCountCommCmd>(cmd)) {
            emit infoLog(tr("EQ Group Id Count = %1").arg(q->eqGroupCount()));
            onEqGroupCount(ch, q->eqGroupCount());
        }
        break;
    // The failure codes of these query steps have no case here: their Retry rows return before the
    // switch.
    case CCRT_QueryEQGroupRange:
        if (const auto* q = as<OnlineQueryEQGroupRangeCommCmd>(cmd))
            onEqGroupRange(ch, q->eqGroupIds());
        break;
    case CCRT_EQQueryValidPoints:
        if (const auto* q = as<OnlineEQQueryValidPointsCommCmd>(cmd))
            onValidPoints(ch, q->eqGroupId(), q->validPoints());
        break;
    case CCRT_QueryModeCount:
        if (const auto* q = as<OnlineQueryModeCountCommCmd>(cmd))
            onModeCount(ch, q->modeCount());
        break;
    case CCRT_QueryModeName:
        if (const auto* q = as<OnlineQueryModeNameCommCmd>(cmd))
            onModeName(ch, q->modeName());
        break;
    case CCRT_QueryModeSeqNumber:
        if (const auto* q = as<OnlineQueryModeSeqNumberCommCmd>(cmd))
            onModeSeq(ch, q->seqNumber());
        break;
    case CCRT_QueryModeEnableGroupCount:
        if (const auto* q = as<OnlineQueryModeEnableGroupCountCommCmd>(cmd))
            onModeGroupCount(ch, q->groupCount());
        break;
    case CCRT_QueryModeEnableGroupRange:
        if (const auto* q = as<OnlineQueryModeEnableGroupRangeCommCmd>(cmd))
            onModeGroupRange(ch, q->groupIds());
        break;
    // --- Password ---------------------------------------------------------------------
    case CCRT_QueryPasswordRequired:
        if (const auto* q = as<OnlineQueryPasswordRequiredCommCmd>(cmd)) {
            // With no password required, the exchange goes straight to passwordTagStep, the same
            // place a valid password leads to. The tag is carried along so that the step knows
            // what was asked for.
            if (q->passwordRequired())
                emit infoRequiredPassword(ch, q->tag());
            else
                passwordTagStep(ch, q->tag());
        }
        break;
    case CCRT_QueryPasswordValid:
        if (const auto* q = as<OnlineQueryPasswordValidCommCmd>(cmd)) {
            if (q->passwordValid())
                passwordTagStep(ch, q->tag());
            else
                emit infoInvalidPassword(ch);
        }
        break;
    // A failed check is reported to the user like a wrong password, with a log line in addition;
    // neither is retried here.
    case CCRT_QueryPasswordValidFailed:
        emit infoInvalidPassword(ch);
        emit infoLog(tr("invalid password"));
        break;

    // --- Device files -------------------------------------------------------------------
    case CCRT_QueryFileSize:
        if (const auto* q = as<OnlineQueryFileSizeCommCmd>(cmd))
            onFileSizeResult(*q);
        break;
    // The row gives only the message. The retry is made here because it needs the file id, which
    // the table's ChannelStep signature cannot carry.
    case CCRT_QueryFileSizeFailed:
        if (const auto* q = as<OnlineQueryFileSizeCommCmd>(cmd)) {
            // Read out before the closure is made, so that the closure holds a plain number and
            // not a pointer into the command.
            const int fileId = q->fileId();
            retryQueryStep(ch, [this, ch, fileId] { fireQueryFileSize(ch, fileId); });
        }
        break;
    case CCRT_QueryFileContent:
        if (const auto* q = as<OnlineQueryFileContentCommCmd>(cmd))
            onFileContentResult(*q);
        break;
    case CCRT_WriteFileSize:
        if (const auto* q = as<OnlineWriteFileSizeCommCmd>(cmd))
            onWriteFileSizeResult(*q);
        break;
    case CCRT_WriteFileContent:
        if (const auto* q = as<OnlineWriteFileContentCommCmd>(cmd))
            onWriteFileContentResult(*q);
        break;
    // Has no row because the message needs the offset and length of the block, as in "offset=256,
    // size=128".
    case CCRT_WriteFileContentFailed:
        if (const auto* q = as<OnlineWriteFileContentCommCmd>(cmd))
            emit infoCommandFailed(tr("failed to write file content offset=%1, size=%2, retry")
                                       .arg(q->offset())
                                       .arg(q->length()));
        // Stands outside the type check, so the repost happens even when no message could be
        // built. The same command goes out again, hence the same block, until the limit in
        // repostBounded ends the write.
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
    // These codes end the write at once, without a repost. That is the difference between a
    // rejected block and CCRT_WriteFileContentFailed above.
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
    // Split like the file size failure: message from the row, retry here, because the request
    // needs the mode as well as the channel.
    case CCRT_ChangeModeFailed:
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
    // The matching failure has only a message row, so a package length that cannot be read is
    // reported and not asked for again.
    case CCRT_QueryRecordPackageLength:
        if (const auto* q = as<QueryRecordPackageLengthCommCmd>(cmd))
            onRecordPackageLength(ch, q->recordIndex(), q->packageLength());
        break;
    case CCRT_MicDutQueryInfo:
        if (const auto* q = as<OnlineMicDutQueryInfoCommCmd>(cmd))
            onMicDutInfo(ch, q->info());
        break;
    // --- Resynchronisation markers ----------------------------------------------------------
    case CCRT_Noop:
        if (const auto* q = as<NoopCommCmd>(cmd)) {
            if (q->marker() == kResendFinishedMarker)
                emit infoResendFinished(ch);
        }
        break;

    // --- System information and touch configuration -----------------------------------------
    case CCRT_QuerySysInfo:
        // The signal carries no channel, so receivers cannot tell from it which channel answered.
        if (const auto* q = as<OnlineQuerySysInfoCommCmd>(cmd))
            emit sysInfoUpdate(q->sysInfo());
        qDebug() << "CCRT_QuerySysInfo";
        break;
    case CCRT_OnlineTouchDebugGetAnaCfg:
        if (const auto* q = as<OnlineTouchDbgGetAnaVolCfg>(cmd))
            emit touchDebugAnaCfg(q->anaVolCfg());
        qDebug() << "CCRT_OnlineTouchDebugGetAnaCfg";
        break;
    // Rows that are complete without a case, such as the microphone test results, also land here;
    // the check for a row keeps them from being logged as unknown.
    default:
        if (!row)
            qDebug() << "other";
        break;
    }
    // Every path that leaves the switch by break is final for this command, including those that
    // have queued a retry: a retry is a new request and starts with a fresh repost count.
    return ResultOutcome::Completed;
}
