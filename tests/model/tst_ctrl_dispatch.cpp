// Every result code through the controller's dispatch: the message kind and
// text, the signals, and what goes to the device next (a retry, the next step,
// the same command again), with the command's reply read by its own parser.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "devsim/DeviceState.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "support/LifecycleCommandDevice.h"
#include "support/LifecycleSignalLog.h"
#include "values/ModeContext.h"

#include <QtTest>

#include <functional>
#include <map>

namespace {

// The controller with the fields the rows prepare open to the test.
class DispatchModel : public CtrlTestModel
{
public:
    using GlobalModel::m_deviceOffline;
    using GlobalModel::m_initialSyncPending;
    using GlobalModel::m_micDutInfo;
    using GlobalModel::m_queryModeName;
    using GlobalModel::m_queryModeSeq;
    using GlobalModel::m_recordCount;
    using GlobalModel::m_recordIndex;
    using GlobalModel::m_reopenAllowed;
    using GlobalModel::m_resendFailures;
};

// Builds the file content for the write commands. Only its length matters to the rows, which
// compare offsets and sizes.
std::shared_ptr<QByteArray> bytes(int n, char fill = 'x')
{
    return std::make_shared<QByteArray>(n, fill);
}

using Factory = std::function<std::shared_ptr<CommCmd>(int ch, int token)>;

// Maps the short command names used in the rows to functions that build the command. Building is
// delayed until the row runs, because the token is known only once the model exists, and each call
// gives a new object. The table itself is built once. A name that is not in it makes the lookup
// with at() throw.
const std::map<QString, Factory>& factories()
{
    static const std::map<QString, Factory> f = {
        {"open", [](int ch, int t) { return std::make_shared<OpenPortCommCmd>(ch, "/dev/ttyTEST0", 115200, t, 30000); }},
        {"reopen", [](int, int t) { return std::make_shared<ReOpenPortCommCmd>(-1, t, 0); }},
        {"version", [](int ch, int t) { return std::make_shared<OnlineQueryVersionCommCmd>(ch, 100, t, 1000); }},
        {"send",
         [](int ch, int t) {
             // The buffer is an array, so the pointer needs the array deleter; the default one
             // would use the wrong form of delete. The empty parentheses set the nine bytes to
             // zero.
             std::shared_ptr<uint8_t> buf(new uint8_t[9](), std::default_delete<uint8_t[]>());
             return std::make_shared<SendBufferCommCmd>(ch, buf, 9, 100, t, 1000);
         }},
        {"resend", [](int ch, int t) { return std::make_shared<OnlineQueryResendCommCmd>(ch, t, 300); }},
        {"validpoints",
         [](int ch, int t) { return std::make_shared<OnlineEQQueryValidPointsCommCmd>(ch, 0x1009, 100, t, 1000); }},
        {"pwreq0", [](int ch, int t) { return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(ch, 0, 100, t, 1000); }},
        {"pwreq1", [](int ch, int t) { return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(ch, 1, 100, t, 1000); }},
        {"pwvalid0",
         [](int ch, int t) { return std::make_shared<OnlineQueryPasswordValidCommCmd>(ch, 0, "pw", 100, t, 1000); }},
        {"pwvalid1",
         [](int ch, int t) { return std::make_shared<OnlineQueryPasswordValidCommCmd>(ch, 1, "pw", 100, t, 1000); }},
        {"filesize18", [](int ch, int t) { return std::make_shared<OnlineQueryFileSizeCommCmd>(ch, 18, 100, t, 1000); }},
        {"filesize2", [](int ch, int t) { return std::make_shared<OnlineQueryFileSizeCommCmd>(ch, 2, 100, t, 1000); }},
        {"filecontent18",
         [](int ch, int t) { return std::make_shared<OnlineQueryFileContentCommCmd>(ch, 18, 0, 32, 100, t, 5000); }},
        {"writesize-empty",
         [](int ch, int t) { return std::make_shared<OnlineWriteFileSizeCommCmd>(ch, 2, bytes(0), 100, t, 1000); }},
        {"writesize40",
         [](int ch, int t) { return std::make_shared<OnlineWriteFileSizeCommCmd>(ch, 2, bytes(40), 100, t, 1000); }},
        {"writecontent0",
         [](int ch, int t) {
             // The first part of a 40-byte file: offset 0, size 32. After it 8 bytes remain, so a
             // success must lead to another write.
             return std::make_shared<OnlineWriteFileContentCommCmd>(ch, 2, bytes(40), 0, 32, 100, t, 2000);
         }},
        {"writecontentlast",
         [](int ch, int t) {
             // Offset 32 plus size 8 reaches the end of the 40 bytes, so a success here ends the
             // whole file.
             return std::make_shared<OnlineWriteFileContentCommCmd>(ch, 2, bytes(40), 32, 8, 100, t, 2000);
         }},
        {"prepare",
         [](int ch, int t) { return std::make_shared<OnlinePrepareWriteFileCommCmd>(ch, 3, bytes(4), 100, t, 10000); }},
        {"readflash",
         [](int ch, int t) {
             // The row that uses this replies with 200 bytes and expects a further read, so the
             // command has to describe a range that is not finished after one reply.
             return std::make_shared<OnlineReadFlashAddrRangeCommCmd>(ch, 3, 0x1000, 200, 0x1000, 400, 0x1000,
                                                                      bytes(4), std::make_shared<QByteArray>(), 100,
                                                                      t, 10000);
         }},
        {"erase",
         [](int ch, int t) {
             return std::make_shared<OnlineEraseFlashAddrRangeCommCmd>(ch, 3, 0x1000, 4096, bytes(4096), "", 100, t,
                                                                       10000);
         }},
        {"writeflash",
         [](int ch, int t) {
             // Address 0x1080 lies 128 bytes after the start at 0x1000, which is the offset that
             // the progress signal and the failure text report. With 4096 bytes to write, more
             // parts follow.
             return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(ch, 3, 0x1080, 128, 0x1000, bytes(4096), 100,
                                                                       t, 10000);
         }},
        {"writeflashlast",
         [](int ch, int t) {
             // 0x1F80 is offset 3968, and 3968 + 128 = 4096, the size of the buffer. This is the
             // last part, so its success finishes the file.
             return std::make_shared<OnlineWriteFlashAddrRangeCommCmd>(ch, 3, 0x1F80, 128, 0x1000, bytes(4096), 100,
                                                                       t, 10000);
         }},
        {"modecount", [](int ch, int t) { return std::make_shared<OnlineQueryModeCountCommCmd>(ch, 100, t, 1000); }},
        {"modename", [](int ch, int t) { return std::make_shared<OnlineQueryModeNameCommCmd>(ch, 0, 100, t, 1000); }},
        {"modeseq", [](int ch, int t) { return std::make_shared<OnlineQueryModeSeqNumberCommCmd>(ch, 0, 100, t, 1000); }},
        {"modegroupcount",
         [](int ch, int t) { return std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(ch, 0, 100, t, 1000); }},
        {"modegrouprange",
         [](int ch, int t) {
             // Asks for two group ids from index 0, which matches the two ids in the reply of the
             // row and the count set by mode1of1.
             return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(ch, 0, 0, 2, 100, t, 1000);
         }},
        {"eqcount", [](int ch, int t) { return std::make_shared<OnlineQueryEQGroupCountCommCmd>(ch, 100, t, 1000); }},
        {"eqrange", [](int ch, int t) { return std::make_shared<OnlineQueryEQGroupRangeCommCmd>(ch, 0, 1, 100, t, 1000); }},
        {"changemode1", [](int ch, int t) { return std::make_shared<OnlineChangeModeCommCmd>(ch, 1, 0, t, 5000); }},
        {"reccount", [](int ch, int t) { return std::make_shared<OnlineQueryRecordCountCommCmd>(ch, t, 1000); }},
        {"reclen0", [](int ch, int t) { return std::make_shared<QueryRecordPackageLengthCommCmd>(0, ch, t, 1000); }},
        {"resyncstart", [](int ch, int t) { return std::make_shared<InfoResyncStartCommCmd>(ch, t, 1000); }},
        {"resyncfinish", [](int ch, int t) { return std::make_shared<InfoResyncFinishedCommCmd>(ch, t, 1000); }},
        {"startrec", [](int ch, int t) { return std::make_shared<OnlineStartRecordCommCmd>(-1, ch, t, 1000); }},
        {"stoprec", [](int ch, int t) { return std::make_shared<OnlineStopRecordCommCmd>(-1, ch, t, 1000); }},
        {"io", [](int ch, int t) { return std::make_shared<OnlineIoTestSetLevelCommCmd>(1, 2, 1, ch, t, 1000); }},
        {"micinfo", [](int ch, int t) { return std::make_shared<OnlineMicDutQueryInfoCommCmd>(ch, t, 1000); }},
        {"micgain", [](int ch, int t) { return std::make_shared<OnlineMicDutSetGainCommCmd>(ch, 3, t, 1000); }},
        {"micdacgain", [](int ch, int t) { return std::make_shared<OnlineMicDutSetDacGainCommCmd>(ch, 3, t, 1000); }},
        {"micrate", [](int ch, int t) { return std::make_shared<OnlineMicDutSetSampleRateCommCmd>(ch, 3, t, 1000); }},
        {"micstart", [](int ch, int t) { return std::make_shared<OnlineMicDutStartCommCmd>(ch, t, 1000); }},
        {"micstop", [](int ch, int t) { return std::make_shared<OnlineMicDutStopCommCmd>(ch, t, 1000); }},
        {"micsel", [](int ch, int t) { return std::make_shared<OnlineMicDutMicSelCommCmd>(ch, true, 1, t, 1000); }},
        {"micstartscan", [](int ch, int t) { return std::make_shared<OnlineMicDutStartScanCommCmd>(ch, t, 1000); }},
        {"micstopscan", [](int ch, int t) { return std::make_shared<OnlineMicDutStopScanCommCmd>(ch, t, 1000); }},
        {"sysinfo", [](int ch, int t) { return std::make_shared<OnlineQuerySysInfoCommCmd>(ch, t, 300); }},
        {"touch", [](int ch, int t) { return std::make_shared<OnlineTouchDbgGetAnaVolCfg>(ch, 0x0700, t, 300); }},
        {"noop1", [](int ch, int t) { return std::make_shared<NoopCommCmd>(ch, 1, t, 0); }},
        {"noop0", [](int ch, int t) { return std::make_shared<NoopCommCmd>(ch, 0, t, 0); }},
    };
    return f;
}

// Puts the model into the state that the earlier steps of a query would have left, so a row can
// start in the middle of the sequence. Nearly all of it is written for channel 6, apart from a few
// fields that belong to the whole model. An empty or unknown name changes nothing, so a misspelt
// name in a row would go unnoticed here.
void prepare(DispatchModel& m, const QString& what)
{
    if (what == "eqids") {
        // Two ids with the index on the first, so whether the query succeeds or fails there is
        // still an id to ask for next.
        m.m_eqGroupIds[6] = {0x1009, 0x100A};
        m.m_validPointsIndex[6] = 0;
    } else if (what == "file18") {
        m.m_fileIdReading[6] = 18;
        // With 40 bytes announced and none read, the 32-byte reply of the row leaves 8 to fetch,
        // which forces a second read.
        m.m_fileSize[6] = 40;
        m.m_fileBytesRead[6] = 0;
    } else if (what == "mode1of1") {
        // One mode in total and the index on it: once its two group ids have arrived the mode is
        // complete, and so is the list of modes. The query then moves on to the password step.
        m.m_modeCount[6] = 1;
        m.m_queryModeIndex[6] = 0;
        m.m_queryModeName[6] = "Music";
        m.m_queryModeSeq[6] = 0x3000;
        m.m_queryModeGroupCount[6] = 2;
        m.m_queryModeGroupIdsRead[6] = 0;
    } else if (what == "eqcount1") {
        // One id is announced, so the single id in the reply completes the list and the valid
        // points are asked for next.
        m.m_eqGroupCount[6] = 1;
        m.m_eqGroupIdsRead[6] = 0;
    } else if (what == "rec1") {
        // One record with the index on it, so a single package length ends the record query.
        m.m_recordCount = 1;
        m.m_recordIndex = 0;
    } else if (what == "pending") {
        m.m_initialSyncPending = true;
    } else if (what == "offline") {
        m.m_deviceOffline = true;
    } else if (what == "modes") {
        // A mode in the list makes a close visible: it is gone after a close and still there when
        // the result is ignored.
        m.m_modes[6].push_back(std::make_shared<ModeContext>(0, 0x3000, "Music", std::vector<int>{}));
    }
}

// Used by the rows for a time-out and for a failure of the prepare step. Each of them inserts it
// twice, once for the message and once for the signal, so both must carry the same text.
const char* const kPrepare1 = "failed to write file id=3 (prepare 1). check if the config file exists in the device";

} // namespace

class TestCtrlDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the command types are registered before
    // any model sends a signal.
    void initTestCase() { registerCommMetaTypes(); }

    void everyResultCode_data();
    void everyResultCode();
    void reopenResultsAllowTheNextReopen_data();
    void reopenResultsAllowTheNextReopen();
    void rePostIsBoundedAndReleasesTheSlot();
    void successfulResultEndsTheRePostCount();
    void microphoneInformationIsKeptAsSent();
    void announcedCountsAreBounded();
};

// The reply column is the device's answer in hex; if it is empty, no parser runs and the code is
// handed over directly. The reported column lists messages and signals in order, joined by " | ",
// where a letter and a colon mark a message and its kind. The next column lists what goes out
// afterwards: R is the same command object again, R500 the same with a delay of 500 ms, and other
// entries are labels of new commands. An empty column means that nothing may happen, and that is
// checked as well.
void TestCtrlDispatch::everyResultCode_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("next");

    auto row = [](const char* name, const char* cmd, int ch, int code, const QString& reply, const char* prep,
                  const QString& reported, const char* next) {
        QTest::newRow(name) << QString(cmd) << ch << code << reply << QString(prep) << reported
                            << QString(next);
    };

    // What follows an open depends on the channel: 6 and 10 ask for the version (5), 9 and 32 ask
    // for the record count (512), and 11 has nothing to ask, so its sync ends at once.
    row("0-open-eff-asks-version", "open", 6, CCRT_OpenPort, "", "", "S:open port successed", "5");
    row("0-open-touch-asks-version", "open", 10, CCRT_OpenPort, "", "", "S:open port successed", "5");
    row("0-open-record-asks-count", "open", 9, CCRT_OpenPort, "", "", "S:open port successed", "512");
    row("0-open-mic-asks-count", "open", 32, CCRT_OpenPort, "", "", "S:open port successed", "512");
    row("0-open-io-syncs", "open", 11, CCRT_OpenPort, "", "",
        "S:open port successed | infoInitialSyncFinished(11)", "");
    row("1-open-failed", "open", 6, CCRT_OpenPortFailed, "", "", "F:open port failed", "");
    row("2-reopen", "reopen", -1, CCRT_ReOpenPort, "", "", "S:reopen port successed", "");
    row("3-reopen-failed", "reopen", -1, CCRT_ReOpenPortFailed, "", "", "F:reopen failed", "");
    // The rows named no-case use codes to which the dispatch does not react. There is no message
    // and no new command, but the slot must still become free, or the queue would stand still.
    row("4-no-case", "version", 6, 4, "", "", "", "");
    // The closed signal comes alone, without a message. The prepared mode must be gone afterwards,
    // which the test checks at its end.
    row("5-port-not-open-closes", "changemode1", 6, CCRT_PortNotOpen, "", "modes", "infoCurrentContextClosed()", "");
    // The resend poll meets the same code without closing anything and without a message.
    row("5-port-not-open-resend-counts", "resend", 6, CCRT_PortNotOpen, "", "", "", "");
    // Like the resend poll, the system information query does not close the context, so here the
    // prepared mode must survive.
    row("5-port-not-open-sysinfo-ignored", "sysinfo", 6, CCRT_PortNotOpen, "", "modes", "", "");
    row("6-no-case", "version", 6, 6, "", "", "", "");
    row("7-no-case", "version", 6, 7, "", "", "", "");
    row("8-port-closed", "version", 6, CCRT_PortClosed, "", "", "F:serial port closed", "");
    row("9-checksum-reposts", "version", 6, CCRT_InvalidReplyChecksum, "", "", "F:check sum error, retry", "R");
    // The expected R stands for the very same command, sent again with no delay.
    row("10-invalid-request-never-reposts", "send", 6, CCRT_InvalidRequest, "", "", "F:invalid request, not sent", "");
    // Unlike a checksum error this is final: the request itself is wrong, so sending it again
    // could not help.
    row("10-invalid-request-ends-a-write", "writecontent0", 6, CCRT_InvalidRequest, "", "",
        "F:invalid request, not sent | F:failed to write file content offset=0, size=32, stop | "
        "infoWriteFileFailed(6,2,failed to write file content offset=0, size=32, stop)",
        "");
    row("11-no-case", "version", 6, 11, "", "", "", "");
    // A time-out comes after the link's own re-sends: the query ends with a hint.
    row("12-timeout-of-a-query-step-says-no-answer", "version", 6, CCRT_Timeout, "", "",
        "F:command failed, timeout | F:the device does not answer on port /dev/ttyTEST0 with the Default link | "
        "infoDeviceNotAnswering(6,the device does not answer on port /dev/ttyTEST0 with the Default link)",
        "");
    row("12-timeout-of-resend-counts", "resend", 6, CCRT_Timeout, "", "", "F:command failed, timeout", "");
    // Two messages, the general time-out and the step that failed. The same text goes into the
    // failure signal.
    row("12-timeout-of-prepare", "prepare", 18, CCRT_Timeout, "", "",
        QString("F:command failed, timeout | F:%1 | infoWriteFileFailed(18,3,%1)").arg(kPrepare1), "");
    row("12-timeout-of-write-size", "writesize40", 6, CCRT_Timeout, "", "",
        "F:command failed, timeout | F:failed to write file size, stop | "
        "infoWriteFileFailed(6,2,failed to write file size, stop)",
        "");
    // An unknown command is not an error in these queries. Without a description file the query
    // goes on to the mode count (256).
    row("13-no-desc-file-goes-on", "filesize18", 6, CCRT_UnknownCommand, "", "", "", "256");
    // Without a configuration file the next step is a change to mode 0 (14:0).
    row("13-no-config-file-sends-values", "filesize2", 6, CCRT_UnknownCommand, "", "", "", "14:0");
    row("13-resend-quiet", "resend", 6, CCRT_UnknownCommand, "", "", "", "");
    row("13-write-size-unsupported", "writesize40", 6, CCRT_UnknownCommand, "", "",
        "F:the sdk not support write config file content | "
        "infoWriteFileFailed(6,2,the sdk not support write config file content)",
        "");
    row("13-sysinfo-unsupported", "sysinfo", 6, CCRT_UnknownCommand, "", "", "sysInfoNotSupported()", "");
    row("13-unknown-command", "changemode1", 6, CCRT_UnknownCommand, "", "", "F:unknown command", "");
    // The reply 4f4b is the text OK and means that the device wants its data again; 4e4f is NO and
    // only shows that it is there.
    row("14-resend-required", "resend", 6, CCRT_QueryResend, "4f4b", "",
        "S:resend required: 6 | infoAskForResend(6)", "");
    row("14-online", "resend", 6, CCRT_QueryResend, "4e4f", "", "infoDeviceOnline(6)", "");
    // The same NO as in the row before, but the model had marked the device as offline. Having
    // come back, it may have lost its values, so a resend is asked for all the same.
    row("14-back-from-offline-asks-resend", "resend", 6, CCRT_QueryResend, "4e4f", "offline",
        "S:resend required: 6 | infoAskForResend(6)", "");
    row("15-resend-failed-once-quiet", "resend", 6, CCRT_QueryResendFailed, "", "", "", "");
    // The name fills 16 bytes, padded with zeros, and the four version bytes follow: 01 02 03 04
    // becomes 1.2.3.4. The next step is the EQ group count (260).
    row("16-version", "version", 6, CCRT_QueryVersion, "534f4e41524b2d53494d00000000000001020304", "",
        "S:query version : 1.2.3.4, sdk SONARK-SIM", "260");
    // The version is asked for again, but with a new command, so the label 5 appears and not R.
    row("17-version-failed", "version", 6, CCRT_QueryVersionFailed, "", "", "F:failed to query version", "5");
    row("18-send-failed-reposts-after-500", "send", 6, CCRT_SendBufferFailed, "", "", "F:send buffer failed", "R500");
    row("19-send", "send", 6, CCRT_SendBuffer, "4f4b", "", "N:send buffer successed", "");
    // The reply 0a is 10 points for the first id, 0x1009. The prepared list holds a second id, so
    // another query of the same kind (13) follows.
    row("20-valid-points", "validpoints", 6, CCRT_EQQueryValidPoints, "0a", "eqids",
        "L:EQ valid point 0x1009 -> 10", "13");
    // Shows the same next label as the success above.
    row("21-valid-points-failed", "validpoints", 6, CCRT_EQQueryValidPointsFailed, "", "eqids",
        "F:failed to query valid points of, retry", "13");
    row("22-no-case", "version", 6, 22, "", "", "", "");
    row("23-no-case", "version", 6, 23, "", "", "", "");
    // The number in the command name tells what the password was asked for: 0 belongs to the
    // initial query, which goes on to the size of file 2 (11:2), and 1 to a resend, which is now
    // ready. The reply is the same in both rows.
    row("24-no-password-initial", "pwreq0", 6, CCRT_QueryPasswordRequired, "00", "", "infoInitialQueryFinished(6)",
        "11:2");
    row("24-no-password-resend", "pwreq1", 6, CCRT_QueryPasswordRequired, "00", "", "infoResendReady(6)", "");
    // The signal carries the same number, so the answer can be matched to the initial query or to
    // the resend. Nothing goes out until a password has been given.
    row("24-password-required", "pwreq0", 6, CCRT_QueryPasswordRequired, "01", "", "infoRequiredPassword(6,0)", "");
    row("25-password-query-failed-reposts", "pwreq0", 6, CCRT_QueryPasswordRequiredFailed, "", "",
        "F:failed to query password, retry", "R");
    row("26-password-accepted-initial", "pwvalid0", 6, CCRT_QueryPasswordValid, "01", "",
        "infoInitialQueryFinished(6)", "11:2");
    row("26-password-accepted-resend", "pwvalid1", 6, CCRT_QueryPasswordValid, "01", "", "infoResendReady(6)", "");
    row("26-password-refused", "pwvalid0", 6, CCRT_QueryPasswordValid, "00", "", "infoInvalidPassword(6)", "");
    // A failed check is reported like a refused password and is not sent again.
    row("27-password-check-failed", "pwvalid0", 6, CCRT_QueryPasswordValidFailed, "", "",
        "infoInvalidPassword(6) | L:invalid password", "");
    // Sizes arrive with the low byte first: 46000000 is 0x46, which is 70. The content of the same
    // file is read next (12:18).
    row("28-file-size", "filesize18", 6, CCRT_QueryFileSize, "46000000", "", "S:file id = 18, size = 70", "12:18");
    // With size 0 there is nothing to read, so the content step is left out and the mode count
    // follows directly.
    row("28-file-size-zero", "filesize18", 6, CCRT_QueryFileSize, "00000000", "", "S:file id = 18, size = 0", "256");
    // A failure repeats the size query for the same file (11:18) with a new command.
    row("29-file-size-failed", "filesize18", 6, CCRT_QueryFileSizeFailed, "", "",
        "F:failed to query file size, retry", "11:18");
    // The reply has exactly the 32 bytes that were asked for. No message appears, since the file
    // is not complete yet.
    row("30-file-chunk-reads-on", "filecontent18", 6, CCRT_QueryFileContent,
        "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", "file18", "", "12:18");
    row("31-file-chunk-failed", "filecontent18", 6, CCRT_QueryFileContentFailed, "", "file18",
        "F:failed to query file content, retry", "12:18");
    // Writing a size of 0 clears the file, so the acknowledgement already ends the operation and
    // no content follows.
    row("32-file-cleared", "writesize-empty", 6, CCRT_WriteFileSize, "4f4b", "",
        "S:file id=2 cleared | infoClearFileFinished(6,2)", "");
    row("32-write-size-then-content", "writesize40", 6, CCRT_WriteFileSize, "4f4b", "", "", "33");
    row("33-write-size-failed-reposts", "writesize40", 6, CCRT_WriteFileSizeFailed, "", "",
        "F:failed to write file size, retry", "R");
    row("34-write-content-next-chunk", "writecontent0", 6, CCRT_WriteFileContent, "4f4b", "",
        "S:write file 32/40", "33");
    row("34-write-content-done", "writecontentlast", 6, CCRT_WriteFileContent, "4f4b", "",
        "S:already write file | infoWriteFileFinished(6,2)", "");
    // A failed part is sent again as it is, with the same offset and size, so the parts before it
    // stay valid.
    row("35-write-content-failed-reposts", "writecontent0", 6, CCRT_WriteFileContentFailed, "", "",
        "F:failed to write file content offset=0, size=32, retry", "R");
    // A rejection differs from a failure: the part is not repeated, and two signals report it, one
    // for the part and one for the whole file.
    row("36-write-content-rejected-is-a-failure", "writecontent0", 6, CCRT_WriteFileContentRejected, "", "",
        "infoFailedWriteFileContent(6,2,0,32) | F:failed to write file content offset=0, size=32, stop | "
        "infoWriteFileFailed(6,2,failed to write file content offset=0, size=32, stop)",
        "");
    // The reply holds three 32-bit numbers, low byte first: 0x1000, 4 and 0x1000. The flash is
    // read (39) before anything is erased.
    row("37-prepare-reads-the-range-back", "prepare", 18, CCRT_PrepareWriteFile, "001000000400000000100000", "", "",
        "39");
    row("38-prepare-failed", "prepare", 18, CCRT_PrepareWriteFileFailed, "", "",
        QString("F:%1 | infoWriteFileFailed(18,3,%1)").arg(kPrepare1), "");
    row("39-flash-read-on", "readflash", 18, CCRT_ReadFlashAddrRange, QString::fromLatin1(QByteArray(200, 'A').toHex()),
        "", "", "39");
    // From the prepare step on, a failure ends the write. The number in the text tells which stage
    // failed: 1 for prepare, 2 for the read and 3 for the erase.
    row("40-flash-read-failed", "readflash", 18, CCRT_ReadFlashAddrRangeFailed, "", "",
        "F:failed to write file id=3 (prepare 2) | infoWriteFileFailed(18,3,failed to write file id=3 (prepare 2))",
        "");
    row("41-erased-writes", "erase", 18, CCRT_EraseFlashAddrRange, "4f4b", "", "", "37");
    row("42-erase-failed", "erase", 18, CCRT_EraseFlashAddrRangeFailed, "", "",
        "F:failed to write file id=3 (prepare 3) | infoWriteFileFailed(18,3,failed to write file id=3 (prepare 3))",
        "");
    // The signal gives the start 0x1000 as 4096 and then the offset 128. The next part goes out as
    // the same kind of command (37).
    row("43-flash-write-on", "writeflash", 18, CCRT_WriteFlashAddrRange, "4f4b", "",
        "infoWriteFileContent(18,3,4096,128)", "37");
    // The last part still reports its own offset, 3968, before the file is reported as finished.
    row("43-flash-write-done", "writeflashlast", 18, CCRT_WriteFlashAddrRange, "4f4b", "",
        "infoWriteFileContent(18,3,4096,3968) | infoWriteFileFinished(18,3) | S:write file finished id=3", "");
    row("44-flash-write-failed", "writeflash", 18, CCRT_WriteFlashAddrRangeFailed, "", "",
        "F:failed to write file id=3 (off=128) | infoWriteFileFailed(18,3,failed to write file id=3 (off=128))", "");
    row("45-mode-count", "modecount", 6, CCRT_QueryModeCount, "02000000", "", "L:mode count = 2", "257");
    row("46-mode-count-failed", "modecount", 6, CCRT_QueryModeCountFailed, "", "",
        "F:failed to query mode count, retry", "256");
    // The name arrives as text with a closing zero byte, which must not become part of the name.
    row("47-mode-name", "modename", 6, CCRT_QueryModeName, "4d7573696300", "", "L:mode 0 name = Music", "262");
    row("48-mode-name-failed", "modename", 6, CCRT_QueryModeNameFailed, "", "",
        "F:failed to query mode name, retry", "257");
    // 00300000 with the low byte first is 0x3000. For each mode the steps are name (257), sequence
    // number (262), group count (258) and group ids (259).
    row("49-mode-seq", "modeseq", 6, CCRT_QueryModeSeqNumber, "00300000", "", "L:mode 0 seq = 0x3000", "258");
    row("50-mode-seq-failed", "modeseq", 6, CCRT_QueryModeSeqNumberFailed, "", "",
        "F:failed to query mode seq number, retry", "262");
    row("51-mode-group-count", "modegroupcount", 6, CCRT_QueryModeEnableGroupCount, "03000000", "", "", "259");
    row("52-mode-group-count-failed", "modegroupcount", 6, CCRT_QueryModeEnableGroupCountFailed, "", "",
        "F:failed to query mode enable group count, retry", "258");
    // The ids are 16 bits with the low byte first: 0110 is 0x1001 and 0210 is 0x1002. As this was
    // the only mode, the password question (9) comes next.
    row("53-mode-built-then-password", "modegrouprange", 6, CCRT_QueryModeEnableGroupRange, "01100210", "mode1of1",
        "L:mode 0, group count = 2 | L:[0x1001,0x1002,]", "9");
    // Messages are compared letter by letter, so a change to the wording in the model needs the
    // same change in the row.
    row("54-mode-group-range-failed", "modegrouprange", 6, CCRT_QueryModeEnableGroupRangeFailed, "", "mode1of1",
        "F:faile to query mode enable group range, retry", "259");
    row("55-eq-count", "eqcount", 6, CCRT_QueryEQGroupCount, "01000000", "", "L:EQ Group Id Count = 1", "261");
    // A count of 0 skips both the id ranges and the valid points. The next step is the size of
    // file 18, the description file.
    row("55-eq-count-zero-goes-to-desc-file", "eqcount", 6, CCRT_QueryEQGroupCount, "00000000", "",
        "L:EQ Group Id Count = 0", "11:18");
    row("56-eq-count-failed", "eqcount", 6, CCRT_QueryEQGroupCountFailed, "", "",
        "F:failed to query eq group count, retry", "260");
    row("57-eq-ids", "eqrange", 6, CCRT_QueryEQGroupRange, "0910", "eqcount1", "L:EQ groups [0x1009,]", "13");
    row("58-eq-ids-failed", "eqrange", 6, CCRT_QueryEQGroupRangeFailed, "", "eqcount1",
        "F:failed to query eq group range, retry", "261");
    // The 1 in the signal is the mode of the command, since the reply is a bare OK and names no
    // mode.
    row("59-mode-changed", "changemode1", 6, CCRT_ChangeMode, "4f4b", "",
        "S:change mode successed | infoModeChanged(6,1)", "");
    // Only the pending flag differs from the row before. The first mode change after the queries
    // is what ends the initial sync, and its signal comes after the one for the mode.
    row("59-mode-changed-ends-initial-sync", "changemode1", 6, CCRT_ChangeMode, "4f4b", "pending",
        "S:change mode successed | infoModeChanged(6,1) | infoInitialSyncFinished(6)", "");
    // The change is asked for again with a new command for the same mode (14:1).
    row("60-mode-change-failed", "changemode1", 6, CCRT_ChangeModeFailed, "", "", "F:change mode failed, retry",
        "14:1");
    row("61-record-count", "reccount", 9, CCRT_QueryRecordCount, "01000000", "", "S:record count: 1", "515");
    // Channel 19 does not ask for the package lengths, so the sync ends here and the list in the
    // signal is empty although one record was counted.
    row("61-record-count-var-record", "reccount", 19, CCRT_QueryRecordCount, "01000000", "",
        "S:record count: 1 | infoInitialSyncFinished(19) | infoQueryRecordCount(19,1,[])", "");
    // Asked again like every step of the initial query, so that a silent device ends
    // with the no-answer report.
    row("62-record-count-failed", "reccount", 9, CCRT_QueryRecordCountFailed, "", "",
        "F:failed to query record count", "512");
    // 04020000 with the low byte first is 0x0204, which is 516. All lengths are known now, so the
    // sync ends and the list is sent.
    row("63-package-length", "reclen0", 9, CCRT_QueryRecordPackageLength, "04020000", "rec1",
        "S:query record 0, package length 516 | infoInitialSyncFinished(9) | infoQueryRecordCount(9,1,[516])", "");
    // On channel 32 the microphone information (768) is still missing, so the end of the sync is
    // not reported yet; that comes with its reply in the 75-mic-info row.
    row("63-package-length-mic", "reclen0", 32, CCRT_QueryRecordPackageLength, "04020000", "rec1",
        "S:query record 0, package length 516 | infoQueryRecordCount(32,1,[516])", "768");
    // This failure is not followed by another query, unlike a failed record count.
    row("64-package-length-failed", "reclen0", 9, CCRT_QueryRecordPackageLengthFailed, "", "",
        "F:failed to query record package for 0", "");
    row("65-resync-start", "resyncstart", 17, CCRT_InfoResyncStart, "4f4b", "", "infoResyncStart(17)", "");
    // A failed start of the resync is ignored, while a failed end has a signal of its own.
    row("66-no-case", "resyncstart", 17, CCRT_InfoResyncStartFailed, "", "", "", "");
    row("67-resync-finished", "resyncfinish", 17, CCRT_InfoResyncFinished, "4f4b", "", "infoResyncFinished(17)", "");
    row("68-resync-failed", "resyncfinish", 17, CCRT_InfoResyncFinishedFailed, "", "",
        "infoResyncFinishedFailed(17)", "");
    row("69-start-record", "startrec", 9, CCRT_StartRecord, "00000000", "", "S:star record: -1", "");
    row("70-start-record-failed", "startrec", 9, CCRT_StartRecordFailed, "", "", "F:failed to start record -1", "");
    row("71-stop-record", "stoprec", 9, CCRT_StopRecord, "00000000", "", "S:stop record: -1", "");
    row("72-stop-record-failed", "stoprec", 9, CCRT_StopRecordFailed, "", "", "F:failed to stop record -1", "");
    row("73-io-level", "io", 11, CCRT_IoTestSetLevel, "4f4b", "", "S:set io level port=1, bit=2, lev=1", "");
    row("74-io-level-failed", "io", 11, CCRT_IoTestSetLevelFailed, "", "",
        "F:failed to set io level port=1, bit=2, lev=1", "");
    // The reply comes from the simulated device's own record, so the row follows that layout
    // without repeating its bytes.
    row("75-mic-info", "micinfo", 32, CCRT_MicDutQueryInfo, QString::fromLatin1(devsim::MicInfo().record().toHex()),
        "", "infoInitialSyncFinished(32) | infoMicDutQueryInfo(32)", "");
    row("76-mic-info-failed", "micinfo", 32, CCRT_MicDutQueryInfoFailed, "", "", "F:failed to query info", "768");
    row("77-mic-gain", "micgain", 32, CCRT_MicDutSetGain, "4f4b", "", "S:mic dut set gain", "");
    row("78-mic-gain-failed", "micgain", 32, CCRT_MicDutSetGainFailed, "", "", "F:failed to set gain", "");
    row("79-mic-rate", "micrate", 32, CCRT_MicDutSetSampleRate, "4f4b", "", "S:mic dut set samplerate", "");
    row("80-mic-rate-failed", "micrate", 32, CCRT_MicDutSetSampleRateFailed, "", "", "F:failed to set samplerate", "");
    row("81-mic-start", "micstart", 32, CCRT_MicDutStart, "4f4b", "", "S:start mic dut", "");
    row("82-mic-start-failed", "micstart", 32, CCRT_MicDutStartFailed, "", "", "F:failed to start mic dut", "");
    row("83-mic-stop", "micstop", 32, CCRT_MicDutStop, "4f4b", "", "S:stop mic dut", "");
    row("84-mic-stop-failed", "micstop", 32, CCRT_MicDutStopFailed, "", "", "F:failed to stop mic dut", "");
    row("85-mic-select", "micsel", 32, CCRT_MicDutMicSel, "4f4b", "", "S:select mic", "");
    row("86-mic-select-failed", "micsel", 32, CCRT_MicDutMicSelFailed, "", "", "F:failed to select mic", "");
    row("87-mic-dac-gain", "micdacgain", 32, CCRT_MicDutSetDacGain, "4f4b", "", "S:mic dut set dac gain", "");
    row("88-mic-dac-gain-failed", "micdacgain", 32, CCRT_MicDutSetDacGainFailed, "", "", "F:failed to set dac gain",
        "");
    row("89-mic-start-scan", "micstartscan", 32, CCRT_MicDutStartScan, "4f4b", "", "S:start scan", "");
    row("90-mic-start-scan-failed", "micstartscan", 32, CCRT_MicDutStartScanFailed, "", "", "F:failed to start scan",
        "");
    row("91-mic-stop-scan", "micstopscan", 32, CCRT_MicDutStopScan, "4f4b", "", "S:stop scan", "");
    row("92-mic-stop-scan-failed", "micstopscan", 32, CCRT_MicDutStopScanFailed, "", "", "F:failed to stop scan", "");
    // The signal passes the bytes on as they came, without taking them apart.
    row("93-sysinfo", "sysinfo", 6, CCRT_QuerySysInfo, "0100000000040000", "", "sysInfoUpdate(0100000000040000)", "");
    row("94-sysinfo-failed-quiet", "sysinfo", 6, CCRT_QuerySysInfoFailed, "", "", "", "");
    // Ends in the same signal as the unknown command for this query, so a listener needs to handle
    // only one case.
    row("95-sysinfo-unsupported", "sysinfo", 6, CCRT_QuerySysInfoNotSuported, "", "", "sysInfoNotSupported()", "");
    row("96-touch-config", "touch", 10, CCRT_OnlineTouchDebugGetAnaCfg, "030303000707", "",
        "touchDebugAnaCfg(030303000707)", "");
    row("97-no-case", "touch", 10, CCRT_OnlineTouchDebugGetAnaCfgFailed, "", "", "", "");
    row("98-touch-config-unsupported", "touch", 10, CCRT_OnlineTouchDebugGetAnaCfgNotSuported, "", "",
        "touchDebugAnaCfgNotSupported()", "");
    // The marker goes through the queue like a command. With the value 1 its result reports that
    // the resend is finished; with 0 it says nothing.
    row("99-resend-marker", "noop1", 6, CCRT_Noop, "", "", "infoResendFinished(6)", "");
    row("99-other-marker-quiet", "noop0", 6, CCRT_Noop, "", "", "", "");
    // A code above the highest known one must be ignored without harm, because the number is
    // converted to the enum without a check.
    row("100-above-the-table", "version", 6, 100, "", "", "", "");
}

// Runs one row: bring the model into the wanted state, build the command, let it parse the reply,
// pass the result to the dispatch and compare what was reported and what was sent. The port is
// opened on channel 6 in every row, while the command carries the channel of the row.
void TestCtrlDispatch::everyResultCode()
{
    QFETCH(QString, command);
    QFETCH(int, channel);
    QFETCH(int, code);
    QFETCH(QString, reply);
    QFETCH(QString, prep);
    QFETCH(QString, reported);
    QFETCH(QString, next);

    DispatchModel model;
    // An open is in flight; the row's command stands for it.
    model.openAndHold(6);
    prepare(model, prep);
    // The command gets the model's current token, so it counts as belonging to this connection.
    const std::shared_ptr<CommCmd> cmd = factories().at(command)(channel, model.commToken());
    // The parser stores what it read in the command, and the dispatch takes its values from there.
    // The check also proves that the reply really leads to the code of the row.
    if (!reply.isEmpty())
        QCOMPARE(int(cmd->parseReply(QByteArray::fromHex(reply.toLatin1()), 0)), code);

    // Created only now, so signals from opening and preparing are not part of the log.
    LifecycleSignalLog log(&model);
    const size_t before = model.sink().pushed.size();
    model.infoResult(CommCmdResultTy(code), cmd);

    QStringList went;
    for (size_t i = before; i < model.sink().pushed.size(); ++i) {
        const std::shared_ptr<CommCmd>& out = model.sink().pushed[i];
        // Compares the pointers and not the contents. A new command with equal contents is
        // therefore shown by its label, which is how the rows tell a re-post from a step that is
        // asked again.
        if (out == cmd)
            went << (out->preDelayMs() > 0 ? QStringLiteral("R%1").arg(out->preDelayMs()) : QStringLiteral("R"));
        else
            went << LifecycleCommandDevice::label(*out, out->payload());
    }
    // Commands still waiting are added too. A step that was queued but not sent would show up
    // here, and a second one behind the first would as well.
    for (const CommandQueueEntry& e : model.pendingCommands())
        went << LifecycleCommandDevice::label(*e.cmd, e.cmd->payload());

    QCOMPARE(log.entries.join(" | "), reported);
    QCOMPARE(went.join(' '), next);
    // One command in flight exactly when something went out (or stayed, re-posted).
    QCOMPARE(model.inFlight(), went.isEmpty() ? 0 : 1);
    // Applies to the port-not-open rows that start with a mode: the close must have removed it,
    // and the ignored system information query must have left it.
    if (prep == "modes" && code == CCRT_PortNotOpen)
        QCOMPARE(model.modes(6).empty(), command != "sysinfo");
}

void TestCtrlDispatch::reopenResultsAllowTheNextReopen_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("reopened") << int(CCRT_ReOpenPort);
    QTest::newRow("reopen-failed") << int(CCRT_ReOpenPortFailed);
}

void TestCtrlDispatch::reopenResultsAllowTheNextReopen()
{
    QFETCH(int, code);
    DispatchModel model;
    model.openAndHold(6);
    // Starts with the permission withdrawn, so the value checked at the end can only come from the
    // result. Both success and failure must give it back, or one failed reopen would block later
    // ones.
    model.m_reopenAllowed = false;
    model.infoResult(CommCmdResultTy(code), std::make_shared<ReOpenPortCommCmd>(-1, model.commToken(), 0));
    QVERIFY(model.m_reopenAllowed);
}

void TestCtrlDispatch::rePostIsBoundedAndReleasesTheSlot()
{
    DispatchModel model;
    model.openAndHold(6);
    model.completeInFlight(); // the version query goes out
    LifecycleSignalLog log(&model);
    std::shared_ptr<uint8_t> buf(new uint8_t[9](), std::default_delete<uint8_t[]>());
    auto write = std::make_shared<SendBufferCommCmd>(6, buf, 9, 100, model.commToken(), 1000);
    // The write stands for the command in flight; the poll waits behind it.
    model.fireQueryResend(6);
    QCOMPARE(int(model.pendingCommands().size()), 1);

    const size_t before = model.sink().pushed.size();
    // Six failures for one write: the first five each send it again and the sixth gives up. Six
    // messages appear, since giving up is reported like the others.
    for (int attempt = 0; attempt < 6; ++attempt)
        model.infoResult(CCRT_SendBufferFailed, write);

    QCOMPARE(log.count("F:send buffer failed"), 6);
    // Five re-posts, then the slot goes to the poll.
    QCOMPARE(int(model.sink().pushed.size() - before), 6);
    // The first five must be the same object as the write, not copies. Only the sixth push is
    // something else.
    for (size_t i = before; i < before + 5; ++i)
        QCOMPARE(model.sink().pushed[i], std::static_pointer_cast<CommCmd>(write));
    // The poll had been waiting since before the first failure. It goes out only when the write
    // has given up its place, and it is then the one command in flight.
    QCOMPARE(model.lastPushed()->kind(), CommCmdKind::QueryResend);
    QCOMPARE(model.inFlight(), 1);
}

void TestCtrlDispatch::successfulResultEndsTheRePostCount()
{
    DispatchModel model;
    model.openAndHold(6);
    std::shared_ptr<uint8_t> buf(new uint8_t[9](), std::default_delete<uint8_t[]>());
    auto first = std::make_shared<SendBufferCommCmd>(6, buf, 9, 100, model.commToken(), 1000);
    // Four failures stay one below the limit, so the write is still alive when its success
    // arrives.
    for (int i = 0; i < 4; ++i)
        model.infoResult(CCRT_SendBufferFailed, first);
    model.infoResult(CCRT_SendBuffer, first);
    // A later write has its own five re-posts.
    auto second = std::make_shared<SendBufferCommCmd>(6, buf, 9, 100, model.commToken(), 1000);
    const size_t before = model.sink().pushed.size();
    // If the four earlier failures still counted, only one of these would lead to a re-post. Five
    // pushes show that the count started again from zero.
    for (int i = 0; i < 5; ++i)
        model.infoResult(CCRT_SendBufferFailed, second);
    QCOMPARE(int(model.sink().pushed.size() - before), 5);
    QCOMPARE(model.lastPushed(), std::static_pointer_cast<CommCmd>(second));
}

// Follows one reply through the parser and the dispatch into the stored structure. Each field is
// compared with the value of the simulated device, so two fields read in the wrong order would be
// noticed.
void TestCtrlDispatch::microphoneInformationIsKeptAsSent()
{
    DispatchModel model;
    model.openAndHold(32);
    auto cmd = std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, model.commToken(), 1000);
    QCOMPARE(cmd->parseReply(devsim::MicInfo().record(), 0),
             CCRT_MicDutQueryInfo);
    model.infoResult(CCRT_MicDutQueryInfo, cmd);
    const MicDutInfo& info = model.micDutInfo();
    QCOMPARE(info.analogMicMask, 3);
    QCOMPARE(info.digitalMicMask, 1);
    QCOMPARE(info.channelCount, 2);
    // 0x1FF has the nine lowest bits set, so the mask does not fit into a single byte.
    QCOMPARE(info.sampleRateMask, 0x1FF);
    QCOMPARE(info.sampleRate, 16000);
    QCOMPARE(info.micGainMax, 30);
    QCOMPARE(info.micGain, 10);
    QCOMPARE(info.dacGainMax, 20);
    QCOMPARE(info.dacGain, 5);
}

void TestCtrlDispatch::announcedCountsAreBounded()
{
    DispatchModel model;
    model.openAndHold(6);
    // The bytes 40 42 0f 00 with the low byte first are 0x000F4240, which is 1000000. The parser
    // accepts the number, and the limit of 255 is applied when the result is stored.
    const QByteArray million = QByteArray::fromHex("40420f00");
    auto eqCount = std::make_shared<OnlineQueryEQGroupCountCommCmd>(6, 100, model.commToken(), 1000);
    QCOMPARE(eqCount->parseReply(million, 0), CCRT_QueryEQGroupCount);
    model.infoResult(CCRT_QueryEQGroupCount, eqCount);
    // Without the limit the model would go on to ask for a million ids, one range after another,
    // because a device announced them.
    QCOMPARE(model.m_eqGroupCount[6], 255);

    auto modeCount = std::make_shared<OnlineQueryModeCountCommCmd>(6, 100, model.commToken(), 1000);
    QCOMPARE(modeCount->parseReply(million, 0), CCRT_QueryModeCount);
    model.infoResult(CCRT_QueryModeCount, modeCount);
    QCOMPARE(model.m_modeCount[6], 255);

    // The count of groups within one mode is limited in the same way as the two totals, so no
    // number announced by the device sets the length of a query loop freely.
    auto groupCount = std::make_shared<OnlineQueryModeEnableGroupCountCommCmd>(6, 0, 100, model.commToken(), 1000);
    QCOMPARE(groupCount->parseReply(million, 0), CCRT_QueryModeEnableGroupCount);
    model.infoResult(CCRT_QueryModeEnableGroupCount, groupCount);
    QCOMPARE(model.m_queryModeGroupCount[6], 255);
}

QTEST_MAIN(TestCtrlDispatch)
#include "tst_ctrl_dispatch.moc"
