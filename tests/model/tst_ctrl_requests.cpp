/*
 * Checks what the controller's request methods put on the command queue: kind, channel, timing,
 * placement and payload bytes. One table describes the requests and drives both the open-port test
 * and the closed-port test. Most slots keep the port's open command in flight, so a new request
 * stays on the waiting list where it can be inspected and no result handler changes the model
 * meanwhile. Requests that fetch or send data in pieces are called repeatedly, with the test
 * moving the progress counter or address forward as a result would. The rest covers duplicate
 * guards, file ids by channel and mode lookups.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "model/DeviceFileIds.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "values/ModeContext.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// One request method as the views call it, with what it must queue. Payloads
// are 32-bit little-endian words written out by hand from the device protocol.
struct RequestRow
{
    // Doubles as the data row's name and as the failure message in the closed-port test, so a
    // failure names the request at fault.
    const char* method;
    // Runs just before call and writes directly into the model's fields, standing in for the
    // earlier device answers that the request builds on.
    std::function<void(CtrlTestModel&)> prepare;
    std::function<void(CtrlTestModel&)> call;
    // Compared with the name in the command's descriptor. It does not follow from the method name:
    // writeDeviceConfigFile, for example, queues OnlineWriteFileSizeCommCmd.
    const char* kindName;
    // The channel the queued command reports, or -1 for the port reopen, which is called without a
    // channel.
    int channel;
    int timeoutMs;
    // Expected value of postDelayMs() on the queued command. It is separate from the timeout:
    // fireQueryVersion has a timeout of 1000 and a pause of 100.
    int pauseMs;
    // True when the request must go ahead of commands already waiting, false when it joins the end
    // of the list.
    bool front;
    // Low byte first: "0e000000 02000000" stands for the words 14 and 2. An empty string means the
    // command carries no payload, as for fireNoop and fireReOpenPort.
    const char* payloadHex; // spaces ignored
    // Set for fireQueryResend and fireQuerySysInfo. For these the total size and the first four
    // bytes are compared, and the counter's value is left open.
    bool counterWord;       // second word is a per-kind counter: compare the first only
};

// For rows whose request depends on no earlier state.
void none(CtrlTestModel&) {}

// The write requests take their data through a shared pointer, so the literal is wrapped here and
// not in every row.
std::shared_ptr<QByteArray> bytesOf(const char* hex)
{
    return std::make_shared<QByteArray>(QByteArray::fromHex(hex));
}

const std::vector<RequestRow>& requestTable()
{
    // Built once on first use and never changed, so the index passed by the _data slot and
    // references into the table stay valid for the whole run.
    static const std::vector<RequestRow> rows = {
        {"fireChangeMode", none, [](CtrlTestModel& m) { m.fireChangeMode(6, 2); }, "OnlineChangeModeCommCmd", 6,
         5000, 0, false, "0e000000 02000000", false},
        {"reapplyCurrentMode", [](CtrlTestModel& m) { m.m_currentMode[6] = 3; },
         [](CtrlTestModel& m) { m.reapplyCurrentMode(6); }, "OnlineChangeModeCommCmd", 6, 5000, 0, false,
         "0e000000 03000000", false},
        {"fireQueryVersion", none, [](CtrlTestModel& m) { m.fireQueryVersion(6); }, "OnlineQueryVersionCommCmd", 6,
         1000, 100, false, "05000000", false},
        {"fireQueryEQGroupCount", none, [](CtrlTestModel& m) { m.fireQueryEQGroupCount(5); },
         "OnlineQueryEQGroupCountCommCmd", 5, 1000, 100, false, "04010000", false},
        {"fireQueryEQGroupRange",
         [](CtrlTestModel& m) {
             // 40 groups with 16 already read leave 24, which the limit of 16 cuts down. The
             // request therefore starts at 16 and asks for 16, both 0x10 in the payload.
             m.m_eqGroupCount[5] = 40;
             m.m_eqGroupIdsRead[5] = 16;
         },
         [](CtrlTestModel& m) { m.fireQueryEQGroupRange(5); }, "OnlineQueryEQGroupRangeCommCmd", 5, 1000, 100, false,
         "05010000 10000000 10000000", false},
        {"fireEQQueryValidPoints",
         [](CtrlTestModel& m) {
             // The index picks the id to ask about: entry 1 is 0x2101, sent as 01210000.
             m.m_eqGroupIds[5] = {0x2001, 0x2101};
             m.m_validPointsIndex[5] = 1;
         },
         [](CtrlTestModel& m) { m.fireEQQueryValidPoints(5); }, "OnlineEQQueryValidPointsCommCmd", 5, 1000, 100,
         false, "0d000000 01210000", false},
        {"fireQueryModeCount", none, [](CtrlTestModel& m) { m.fireQueryModeCount(6); },
         "OnlineQueryModeCountCommCmd", 6, 1000, 100, false, "00010000", false},
        {"fireQueryModeName", [](CtrlTestModel& m) { m.m_queryModeIndex[6] = 2; },
         [](CtrlTestModel& m) { m.fireQueryModeName(6); }, "OnlineQueryModeNameCommCmd", 6, 1000, 100, false,
         "01010000 02000000", false},
        {"fireQueryModeSeqNumber", [](CtrlTestModel& m) { m.m_queryModeIndex[6] = 2; },
         [](CtrlTestModel& m) { m.fireQueryModeSeqNumber(6); }, "OnlineQueryModeSeqNumberCommCmd", 6, 1000, 100,
         false, "06010000 02000000", false},
        {"fireQueryModeEnableGroupCount", [](CtrlTestModel& m) { m.m_queryModeIndex[6] = 2; },
         [](CtrlTestModel& m) { m.fireQueryModeEnableGroupCount(6); }, "OnlineQueryModeEnableGroupCountCommCmd", 6,
         1000, 100, false, "02010000 02000000", false},
        {"fireQueryModeEnableGroupRange",
         [](CtrlTestModel& m) {
             // The payload holds the mode index, the first position and the count. With 20 groups
             // and 16 read, the last piece starts at 16 and asks for the remaining 4.
             m.m_queryModeIndex[6] = 2;
             m.m_queryModeGroupCount[6] = 20;
             m.m_queryModeGroupIdsRead[6] = 16;
         },
         [](CtrlTestModel& m) { m.fireQueryModeEnableGroupRange(6); }, "OnlineQueryModeEnableGroupRangeCommCmd", 6,
         1000, 100, false, "03010000 02000000 10000000 04000000", false},
        {"fireQueryPasswordRequired", none, [](CtrlTestModel& m) { m.fireQueryPasswordRequired(6, 1); },
         "OnlineQueryPasswordRequiredCommCmd", 6, 1000, 100, false, "09000000", false},
        {"fireQueryPasswordValid", none,
         [](CtrlTestModel& m) { m.fireQueryPasswordValid(6, 0, QStringLiteral("ab")); },
         "OnlineQueryPasswordValidCommCmd", 6, 1000, 100, false, "0a000000 02000000 6162 00", false},
        {"fireQueryFileSize", none, [](CtrlTestModel& m) { m.fireQueryFileSize(6, 18); },
         "OnlineQueryFileSizeCommCmd", 6, 1000, 100, false, "0b000000 12000000", false},
        {"fireQueryFileContent",
         [](CtrlTestModel& m) {
             // The file id comes from the model and not from the call. Of 70 bytes 64 are read, so
             // the payload asks for file 2 at offset 0x40 with length 6.
             m.m_fileIdReading[6] = 2;
             m.m_fileSize[6] = 70;
             m.m_fileBytesRead[6] = 64;
         },
         [](CtrlTestModel& m) { m.fireQueryFileContent(6); }, "OnlineQueryFileContentCommCmd", 6, 5000, 100, false,
         "0c000000 02000000 40000000 06000000", false},
        {"fireWriteFileSize", none, [](CtrlTestModel& m) { m.fireWriteFileSize(6, 2, bytesOf("0102030405")); },
         "OnlineWriteFileSizeCommCmd", 6, 1000, 100, false, "20000000 02000000 05000000", false},
        {"fireWriteFileContent", none,
         [](CtrlTestModel& m) { m.fireWriteFileContent(6, 2, bytesOf("4142434445464748"), 2, 3); },
         "OnlineWriteFileContentCommCmd", 6, 2000, 100, true, "21000000 02000000 02000000 03000000 434445", false},
        {"writeDeviceConfigFile", none, [](CtrlTestModel& m) { m.writeDeviceConfigFile(5, bytesOf("aabbcc")); },
         "OnlineWriteFileSizeCommCmd", 5, 1000, 100, false, "20000000 01000000 03000000", false},
        {"clearDeviceConfigFile", none, [](CtrlTestModel& m) { m.clearDeviceConfigFile(17); },
         "OnlineWriteFileSizeCommCmd", 17, 1000, 100, false, "20000000 03000000 00000000", false},
        {"firePrepareWriteFile", none,
         [](CtrlTestModel& m) { m.firePrepareWriteFile(18, 3, std::make_shared<QByteArray>(0x300, '\0')); },
         "OnlinePrepareWriteFileCommCmd", 18, 10000, 100, false, "22000000 03000000 00030000", false},
        {"fireReadFlashAddrRange", none,
         [](CtrlTestModel& m) {
             // The range starts at 0x1000 and is 0x1000 long, and reading is at its start, so the
             // full piece of 200 bytes (0xc8) is asked for. Only address and length go to the
             // device; the other arguments do not appear in the payload.
             m.fireReadFlashAddrRange(18, 3, 0x1000, 200, 0x1000, 0x1000, 0x1100,
                                      std::make_shared<QByteArray>(0x300, '\0'), std::make_shared<QByteArray>());
         },
         "OnlineReadFlashAddrRangeCommCmd", 18, 10000, 100, true, "27000000 00100000 c8000000", false},
        {"fireEraseFlashAddrRange", none,
         [](CtrlTestModel& m) {
             // The payload carries just the start and the length of the range. The new image and
             // the backup name are not part of it.
             m.fireEraseFlashAddrRange(18, 3, 0x1000, 0x1000, std::make_shared<QByteArray>(0x1000, '\0'),
                                       QStringLiteral("backup-eq-x.lbk"));
         },
         "OnlineEraseFlashAddrRangeCommCmd", 18, 10000, 100, false, "24000000 00100000 00100000", false},
        {"fireWriteFlashAddrRange", none,
         [](CtrlTestModel& m) {
             // The image is 8 bytes and belongs at 0x1000, so address 0x1005 is 5 bytes in. Only 3
             // bytes are left, well below the limit of 128, and the payload ends with 06 07 08.
             m.fireWriteFlashAddrRange(18, 3, 0x1005, 128, 0x1000, bytesOf("0102030405060708"), QString());
         },
         "OnlineWriteFlashAddrRangeCommCmd", 18, 10000, 100, true, "25000000 05100000 03000000 060708", false},
        {"fireQueryRecordCount", none, [](CtrlTestModel& m) { m.fireQueryRecordCount(9); },
         "OnlineQueryRecordCountCommCmd", 9, 1000, 0, false, "00020000", false},
        {"fireQueryRecordPackageLength", none, [](CtrlTestModel& m) { m.fireQueryRecordPackageLength(9, 1); },
         "QueryRecordPackageLengthCommCmd", 9, 1000, 0, false, "03020000 01000000", false},
        {"fireStartRecord", none, [](CtrlTestModel& m) { m.fireStartRecord(9, -1); }, "OnlineStartRecordCommCmd", 9,
         1000, 0, false, "01020000 ffffffff", false},
        {"fireStopRecord", none, [](CtrlTestModel& m) { m.fireStopRecord(9, 2); }, "OnlineStopRecordCommCmd", 9,
         1000, 0, false, "02020000 02000000", false},
        {"fireIoTestSetLevel", none, [](CtrlTestModel& m) { m.fireIoTestSetLevel(11, 1, 5, 1); },
         "OnlineIoTestSetLevelCommCmd", 11, 1000, 0, false, "00010501", false},
        {"fireMicDutQueryInfo", none, [](CtrlTestModel& m) { m.fireMicDutQueryInfo(32); },
         "OnlineMicDutQueryInfoCommCmd", 32, 1000, 0, false, "00030000", false},
        {"fireMicDutSetGain", none, [](CtrlTestModel& m) { m.fireMicDutSetGain(32, 300); },
         "OnlineMicDutSetGainCommCmd", 32, 1000, 0, false, "01030000 2c01", false},
        {"fireMicDutSetDacGain", none, [](CtrlTestModel& m) { m.fireMicDutSetDacGain(32, 7); },
         "OnlineMicDutSetDacGainCommCmd", 32, 1000, 0, false, "07030000 0700", false},
        {"fireMicDutSetSampleRate", none, [](CtrlTestModel& m) { m.fireMicDutSetSampleRate(32, 48000); },
         "OnlineMicDutSetSampleRateCommCmd", 32, 1000, 0, false, "02030000 80bb0000", false},
        {"fireMicDutMicSel", none, [](CtrlTestModel& m) { m.fireMicDutMicSel(32, true, 2); },
         "OnlineMicDutMicSelCommCmd", 32, 1000, 0, false, "06030000 02000000", false},
        {"fireMicDutStart", none, [](CtrlTestModel& m) { m.fireMicDutStart(32); }, "OnlineMicDutStartCommCmd", 32,
         1000, 0, false, "03030000", false},
        {"fireMicDutStop", none, [](CtrlTestModel& m) { m.fireMicDutStop(32); }, "OnlineMicDutStopCommCmd", 32,
         1000, 0, false, "04030000", false},
        {"fireMicDutStartScan", none, [](CtrlTestModel& m) { m.fireMicDutStartScan(32); },
         "OnlineMicDutStartScanCommCmd", 32, 1000, 0, false, "08030000", false},
        {"fireMicDutStopScan", none, [](CtrlTestModel& m) { m.fireMicDutStopScan(32); },
         "OnlineMicDutStopScanCommCmd", 32, 1000, 0, false, "09030000", false},
        {"fireTouchDbgGetAnaVolCfg", none, [](CtrlTestModel& m) { m.fireTouchDbgGetAnaVolCfg(10, 0x3101); },
         "OnlineTouchDbgGetAnaVolCfg", 10, 300, 0, false, "01310000 00000000", false},
        {"fireQueryResend", none, [](CtrlTestModel& m) { m.fireQueryResend(6); }, "OnlineQueryResendCommCmd", 6,
         300, 0, false, "04000000 00000000", true},
        {"fireQuerySysInfo", none, [](CtrlTestModel& m) { m.fireQuerySysInfo(6); }, "OnlineQuerySysInfoCommCmd", 6,
         300, 0, false, "0f000000 00000000", true},
        {"fireReOpenPort", none, [](CtrlTestModel& m) { m.fireReOpenPort(); }, "ReOpenPortCommCmd", -1, 0, 0, true,
         "", false},
        {"fireResyncStart", none, [](CtrlTestModel& m) { m.fireResyncStart(17); }, "InfoResyncStartCommCmd", 17,
         1000, 0, false, "30000000", false},
        {"fireResyncFinished", none, [](CtrlTestModel& m) { m.fireResyncFinished(17); },
         "InfoResyncFinishedCommCmd", 17, 1000, 0, false, "28000000", false},
        {"fireNoop", none, [](CtrlTestModel& m) { m.fireNoop(5); }, "NoopCommCmd", 5, 0, 0, false, "", false},
    };
    return rows;
}

// Turns a table payload into bytes. An empty text gives an empty array, which is what the rows
// without a payload expect.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Lengths of the range requests that calls queue while `more` holds, each
// call moving forward by what was asked (as the result handlers do). The open
// stays in flight, so each request waits on the list (at its end or, for the
// flash kinds, at its head) and no result handler runs in between.
template <typename Cmd>
std::vector<int> chunkLengths(CtrlTestModel& model, const std::function<bool()>& more,
                              const std::function<void()>& fire, const std::function<int(const Cmd&)>& lengthOf,
                              const std::function<void(int)>& advance)
{
    // Collected in request order. A caller compares the whole list, so a loop that stops early
    // shows up as missing entries.
    std::vector<int> lengths;
    // The bound of 100 ends the loop if a request never stops queuing. The longest run here, the
    // flash read, takes 21 pieces.
    for (int guard = 0; guard < 100 && more(); ++guard) {
        // Both lists are copies, since fire() changes the model's own list and the two states have
        // to be compared.
        const std::vector<CommandQueueEntry> before = model.pendingCommands();
        fire();
        const std::vector<CommandQueueEntry> after = model.pendingCommands();
        // A request with nothing left to ask adds no entry. For callers that pass always(), this
        // is the normal way out.
        if (after.size() != before.size() + 1)
            break;
        // If the last entry is the same command as before, the new one did not go to the end and
        // must be at the head. With an empty list beforehand the comparison is against null and
        // false, and the only entry is taken from the back.
        const bool atHead = after.back().cmd == (before.empty() ? nullptr : before.back().cmd);
        // The cast also checks the kind: a command of another type gives null and ends the loop,
        // leaving the list of lengths too short.
        const auto* chunk = dynamic_cast<const Cmd*>((atHead ? after.front() : after.back()).cmd.get());
        if (!chunk)
            break;
        const int n = lengthOf(*chunk);
        lengths.push_back(n);
        // Stands in for the device's answer. Without this step the next call would ask for the
        // same piece again.
        advance(n);
    }
    return lengths;
}

// Passed as the loop condition where the request itself has to notice that everything has been
// asked for.
bool always()
{
    return true;
}

} // namespace

// Slots ending in _data supply rows for the slot of the same name, which Qt Test then runs once
// per row. The other slots run once.
class CtrlRequestsTest : public QObject
{
    Q_OBJECT
private slots:
    // The mode-change tests spy on a model signal, so the types are registered before the first
    // slot runs.
    void initTestCase() { registerCommMetaTypes(); }

    void requestQueuesItsKind_data();
    void requestQueuesItsKind();
    void everyRequestDoesNothingWhileClosed();
    void changeModeWhileClosedIsLocalAndImmediate();
    void changeModeWhileOpenWaitsForTheDevice();
    void queryStepsResetTheirCounters();
    void eqGroupRangeAsksSixteenSixteenThenEight();
    void modeGroupRangeAsksAtMostSixteen();
    void fileContentAsksThirtyTwoThirtyTwoThenSix();
    void flashReadBacksTheRangeInPiecesOfTwoHundred();
    void flashReadAtTheRangeEndQueuesNothing();
    void flashWriteGoesInPiecesOfAtMost128();
    void validPointsPastTheLastIdQueuesNothing();
    void guardedRequestsSkipAPendingTwin_data();
    void guardedRequestsSkipAPendingTwin();
    void guardLooksOnlyAtItsOwnKind();
    void fileIdsByChannel_data();
    void fileIdsByChannel();
    void modeLookups();
};

// Passes only the table index, because the rows hold std::function members and a plain int needs
// no meta type of its own. The row name lets a single request be run from the command line.
void CtrlRequestsTest::requestQueuesItsKind_data()
{
    QTest::addColumn<int>("row");
    const auto& rows = requestTable();
    for (size_t i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].method) << int(i);
}

void CtrlRequestsTest::requestQueuesItsKind()
{
    QFETCH(int, row);
    const RequestRow& r = requestTable()[size_t(row)];
    CtrlTestModel model;
    // With the open held in flight, the request under test cannot be pushed and stays on the list
    // to be examined.
    model.openAndHold(6);
    // A waiting command tells an end placement from a front one.
    model.fireQueryModeCount(7);
    // Seeding comes after the open, so nothing the open does to the model's state can undo it.
    r.prepare(model);
    r.call(model);

    const auto pending = model.pendingCommands();
    // The waiting query plus exactly one new command: a request that queues nothing or queues two
    // fails here, before any entry is looked at.
    QCOMPARE(pending.size(), size_t(2));
    const CommandQueueEntry& entry = r.front ? pending.front() : pending.back();
    const CommandQueueEntry& other = r.front ? pending.back() : pending.front();
    // No row in the table uses channel 7, so this proves that the entry on the other side is the
    // filler and that the request landed where the row says.
    QCOMPARE(other.cmd->channel(), 7);
    QCOMPARE(entry.kind, int(CommandQueueEntry::Plain));
    const auto& cmd = entry.cmd;
    QCOMPARE(QByteArray(cmd->descriptor().name), QByteArray(r.kindName));
    QCOMPARE(cmd->channel(), r.channel);
    QCOMPARE(cmd->timeoutMs(), r.timeoutMs);
    QCOMPARE(cmd->postDelayMs(), r.pauseMs);
    // The token is already in place while the command waits, not only once it is pushed. It ties
    // the command to the open it was made under.
    QCOMPARE(cmd->getToken(), model.commToken());
    const QByteArray payload = payloadOf(cmd);
    const QByteArray expected = hex(r.payloadHex);
    if (r.counterWord) {
        // The size is checked first, so a missing counter word is noticed although its value is
        // not compared.
        QCOMPARE(payload.size(), expected.size());
        QCOMPARE(payload.left(4), expected.left(4));
    } else {
        // Compared as hex text so that a mismatch prints readable bytes.
        QCOMPARE(payload.toHex(), expected.toHex());
    }
}

void CtrlRequestsTest::everyRequestDoesNothingWhileClosed()
{
    for (const RequestRow& r : requestTable()) {
        // A new model per row keeps one request's seeds from reaching the next. No port is opened
        // on it.
        CtrlTestModel model;
        // The seeds matter here too. Without them a request such as fireQueryFileContent would
        // have nothing to ask for, and an empty queue would say nothing about the closed check.
        r.prepare(model);
        r.call(model);
        QVERIFY2(model.sink().pushed.empty(), r.method);
        QVERIFY2(model.pendingCommands().empty(), r.method);
    }
}

// With no port open there is no device to wait for, so the mode is stored and announced within the
// call itself.
void CtrlRequestsTest::changeModeWhileClosedIsLocalAndImmediate()
{
    CtrlTestModel model;
    QSignalSpy changed(&model, &GlobalModel::infoModeChanged);
    model.fireChangeMode(6, 2);
    QCOMPARE(changed.count(), 1);
    // The signal's first argument is the channel and the second the new mode.
    QCOMPARE(changed.at(0).at(0).toInt(), 6);
    QCOMPARE(changed.at(0).at(1).toInt(), 2);
    QCOMPARE(model.currentMode(6), 2);
    QVERIFY(model.sink().pushed.empty());
}

void CtrlRequestsTest::changeModeWhileOpenWaitsForTheDevice()
{
    CtrlTestModel model;
    model.openAndHold(6);
    QSignalSpy changed(&model, &GlobalModel::infoModeChanged);
    model.fireChangeMode(6, 2);
    QCOMPARE(changed.count(), 0);
    // A new model starts at mode 0. The request for mode 2 is only on the list, so neither the
    // stored mode nor the signal may run ahead of the device.
    QCOMPARE(model.currentMode(6), 0);
    QCOMPARE(model.pendingCommands().size(), size_t(1));
}

void CtrlRequestsTest::queryStepsResetTheirCounters()
{
    CtrlTestModel model;
    model.openAndHold(5);
    // Leftovers of an earlier query. If the count request kept them, new ids would be added to old
    // ones and the read position would start at 2.
    model.m_eqGroupIds[5] = {1, 2};
    model.m_eqGroupCount[5] = 2;
    model.m_eqGroupIdsRead[5] = 2;
    // The reset happens when the request is made, not when its answer arrives: the open is still
    // in flight, so this command has not even been sent.
    model.fireQueryEQGroupCount(5);
    QVERIFY(model.m_eqGroupIds[5].empty());
    QCOMPARE(model.m_eqGroupCount[5], 0);
    QCOMPARE(model.m_eqGroupIdsRead[5], 0);

    model.m_modeCount[5] = 3;
    model.fireQueryModeCount(5);
    QCOMPARE(model.m_modeCount[5], 0);

    model.m_queryModeGroupIds[5] = {0x2001};
    model.m_queryModeGroupCount[5] = 1;
    model.fireQueryModeEnableGroupCount(5);
    QVERIFY(model.m_queryModeGroupIds[5].empty());
    QCOMPARE(model.m_queryModeGroupCount[5], 0);

    // The size request also records which file is being read. fireQueryFileContent takes no file
    // id and relies on this value.
    model.fireQueryFileSize(5, 17);
    QCOMPARE(model.m_fileIdReading[5], 17);

    // Closed: not even the counters move.
    CtrlTestModel closed;
    closed.m_modeCount[5] = 3;
    closed.fireQueryModeCount(5);
    QCOMPARE(closed.m_modeCount[5], 3);
}

void CtrlRequestsTest::eqGroupRangeAsksSixteenSixteenThenEight()
{
    CtrlTestModel model;
    model.openAndHold(5);
    // Only the total is set. The read position starts at its default of 0, so the run covers the
    // whole list from the beginning.
    model.m_eqGroupCount[5] = 40;
    std::vector<int> firsts;
    // The callbacks are, in order, whether to go on, the request, the length of a piece and the
    // step forward. The length callback runs once per piece, so it can collect the start positions
    // as well.
    const auto lengths = chunkLengths<OnlineQueryEQGroupRangeCommCmd>(
        model, [&] { return model.m_eqGroupIdsRead[5] < 40; }, [&] { model.fireQueryEQGroupRange(5); },
        [&](const OnlineQueryEQGroupRangeCommCmd& c) {
            firsts.push_back(c.first());
            return c.count();
        },
        [&](int n) { model.m_eqGroupIdsRead[5] += n; });
    // 40 left gives 16, 24 left gives 16 and 8 left gives 8. The starts 0, 16 and 32 show that the
    // pieces neither overlap nor leave a gap.
    QCOMPARE(lengths, (std::vector<int>{16, 16, 8}));
    QCOMPARE(firsts, (std::vector<int>{0, 16, 32}));
}

void CtrlRequestsTest::modeGroupRangeAsksAtMostSixteen()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.m_queryModeGroupCount[6] = 20;
    const auto lengths = chunkLengths<OnlineQueryModeEnableGroupRangeCommCmd>(
        model, [&] { return model.m_queryModeGroupIdsRead[6] < 20; }, [&] { model.fireQueryModeEnableGroupRange(6); },
        [](const OnlineQueryModeEnableGroupRangeCommCmd& c) { return c.count(); },
        [&](int n) { model.m_queryModeGroupIdsRead[6] += n; });
    // 20 groups make one full piece of 16 and a rest of 4. The loop then stops because its
    // condition sees 20 read.
    QCOMPARE(lengths, (std::vector<int>{16, 4}));
}

void CtrlRequestsTest::fileContentAsksThirtyTwoThirtyTwoThenSix()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.m_fileIdReading[6] = 2;
    model.m_fileSize[6] = 70;
    std::vector<int> offsets;
    // The condition is always true, so the request has to end the run: at offset 70 of 70 it must
    // queue nothing.
    const auto lengths = chunkLengths<OnlineQueryFileContentCommCmd>(
        model, always, [&] { model.fireQueryFileContent(6); },
        [&](const OnlineQueryFileContentCommCmd& c) {
            offsets.push_back(c.offset());
            return c.length();
        },
        [&](int n) { model.m_fileBytesRead[6] += n; });
    // 70 bytes split into 32, 32 and 6, starting at 0, 32 and 64.
    QCOMPARE(lengths, (std::vector<int>{32, 32, 6}));
    QCOMPARE(offsets, (std::vector<int>{0, 32, 64}));
    // Everything read: nothing more is asked.
    const size_t pending = model.pendingCommands().size();
    model.fireQueryFileContent(6);
    QCOMPARE(model.pendingCommands().size(), pending);
    // The single push is the held open; none of the pieces left the waiting list.
    QCOMPARE(model.sink().pushed.size(), size_t(1));
}

void CtrlRequestsTest::flashReadBacksTheRangeInPiecesOfTwoHundred()
{
    // start 0x1000, length 0x1000 (a file at 0x1100 of 0x300 bytes, units of 0x1000).
    CtrlTestModel model;
    model.openAndHold(18);
    // The address is passed in on each call, unlike the read counters the model keeps itself, so
    // the test carries it forward in this variable.
    int address = 0x1000;
    const auto image = std::make_shared<QByteArray>();
    const auto lengths = chunkLengths<OnlineReadFlashAddrRangeCommCmd>(
        model, always,
        [&] {
            // The file covers only 0x1100 to 0x1400, but the whole range from 0x1000 to 0x2000 is
            // read.
            model.fireReadFlashAddrRange(18, 3, address, 200, 0x1000, 0x1000, 0x1100,
                                         std::make_shared<QByteArray>(0x300, '\0'), image);
        },
        [](const OnlineReadFlashAddrRangeCommCmd& c) { return c.length(); }, [&](int n) { address += n; });
    // 0x1000 is 4096 bytes: 20 pieces of 200 make 4000, and a last piece of 96 completes the
    // range, 21 in all.
    QCOMPARE(lengths.size(), size_t(21));
    QCOMPARE(std::count(lengths.begin(), lengths.end(), 200), 20L);
    QCOMPARE(lengths.back(), 96);
    // The lengths add up to exactly the range, so reading ends at its boundary and not beyond it.
    QCOMPARE(address, 0x2000);
}

void CtrlRequestsTest::flashReadAtTheRangeEndQueuesNothing()
{
    CtrlTestModel model;
    model.openAndHold(18);
    // Address 0x2000 equals start plus length, so 0 bytes are left and no read of length zero may
    // be queued.
    model.fireReadFlashAddrRange(18, 3, 0x2000, 200, 0x1000, 0x1000, 0x1100, std::make_shared<QByteArray>(),
                                 std::make_shared<QByteArray>());
    QVERIFY(model.pendingCommands().empty());
}

void CtrlRequestsTest::flashWriteGoesInPiecesOfAtMost128()
{
    CtrlTestModel model;
    model.openAndHold(18);
    int address = 0x1000;
    // The image length decides where writing ends. At 300 bytes it is no multiple of 128, so the
    // last piece has to be shorter.
    const auto image = std::make_shared<QByteArray>(300, '\x5a');
    const auto lengths = chunkLengths<OnlineWriteFlashAddrRangeCommCmd>(
        model, always, [&] { model.fireWriteFlashAddrRange(18, 3, address, 128, 0x1000, image, QString()); },
        [](const OnlineWriteFlashAddrRangeCommCmd& c) { return c.length(); }, [&](int n) { address += n; });
    // 128 and 128 make 256, which leaves 44. A fourth call, 300 bytes past the start, queues
    // nothing and ends the loop.
    QCOMPARE(lengths, (std::vector<int>{128, 128, 44}));
}

void CtrlRequestsTest::validPointsPastTheLastIdQueuesNothing()
{
    CtrlTestModel model;
    model.openAndHold(5);
    model.m_eqGroupIds[5] = {0x2001};
    // One id is known, so index 1 is just past the end. The request must not read the list there
    // and must queue nothing.
    model.m_validPointsIndex[5] = 1;
    model.fireEQQueryValidPoints(5);
    QVERIFY(model.pendingCommands().empty());
}

void CtrlRequestsTest::guardedRequestsSkipAPendingTwin_data()
{
    // The number is an index into the array of calls in the test slot, so both have to keep the
    // same order.
    QTest::addColumn<int>("which");
    QTest::newRow("fireQueryResend") << 0;
    QTest::newRow("fireQuerySysInfo") << 1;
    QTest::newRow("fireReOpenPort") << 2;
}

void CtrlRequestsTest::guardedRequestsSkipAPendingTwin()
{
    QFETCH(int, which);
    // Same order as the data rows: 0 is the resend query, 1 the system info query and 2 the port
    // reopen.
    const std::function<void(CtrlTestModel&)> fire[] = {
        [](CtrlTestModel& m) { m.fireQueryResend(6); },
        [](CtrlTestModel& m) { m.fireQuerySysInfo(6); },
        [](CtrlTestModel& m) { m.fireReOpenPort(); },
    };
    CtrlTestModel model;
    // Starts from an idle port because an open's own result would queue a version query and upset
    // the exact counts below.
    QVERIFY(model.openIdle(6));
    // A command whose result queues nothing holds the slot.
    model.fireIoTestSetLevel(11, 1, 5, 1);
    QCOMPARE(model.inFlight(), 1);
    fire[which](model);
    // The twin from the line before is still waiting, so this call adds nothing and the list stays
    // at one entry.
    fire[which](model);
    QCOMPARE(model.pendingCommands().size(), size_t(1));

    // Once it is in flight it no longer counts: the next call queues again.
    model.completeInFlight();
    // The result freed the slot and the waiting request took it, which leaves the list empty.
    QCOMPARE(model.pendingCommands().size(), size_t(0));
    fire[which](model);
    QCOMPARE(model.pendingCommands().size(), size_t(1));
    QCOMPARE(model.inFlight(), 1);
    // One command in flight and one waiting, both of the same kind: the guard looks at the waiting
    // list only.
    QCOMPARE(model.lastPushed()->kind(), model.pendingCommands().front().cmd->kind());
}

void CtrlRequestsTest::guardLooksOnlyAtItsOwnKind()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.fireQuerySysInfo(6);
    model.fireQueryResend(6);
    model.fireReOpenPort();
    const auto pending = model.pendingCommands();
    // Three different kinds are waiting, so none of the guards may have taken another kind for its
    // twin.
    QCOMPARE(pending.size(), size_t(3));
    // The reopen goes before everything else.
    QCOMPARE(pending[0].cmd->type(), CCT_ReOpenPort);
    // These two keep the order in which they were requested, although the reopen was placed in
    // front of them last.
    QCOMPARE(pending[1].cmd->type(), CCT_QuerySysInfo);
    QCOMPARE(pending[2].cmd->type(), CCT_QueryResend);
}

void CtrlRequestsTest::fileIdsByChannel_data()
{
    // The three expected columns belong to three separate lookup functions. In most cells 0 means
    // that the channel has no such file.
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("desc");
    QTest::addColumn<int>("touch");
    QTest::newRow("eq 5") << 5 << 1 << 17 << 0;
    QTest::newRow("eff 6") << 6 << 2 << 18 << 0;
    QTest::newRow("aec 8") << 8 << 1 << 17 << 0;
    // The touch lookup gives -1 for channel 10 and 0 for the other channels tested, so callers
    // must not treat the two values alike.
    QTest::newRow("touch 10") << 10 << 0 << 0 << -1;
    // Config id 3 for channel 17 agrees with the request table, where clearDeviceConfigFile(17)
    // sends file id 3.
    QTest::newRow("atk 17") << 17 << 3 << 0 << 0;
    QTest::newRow("other 9") << 9 << 0 << 0 << 0;
    QTest::newRow("flash 18") << 18 << 0 << 0 << 0;
}

void CtrlRequestsTest::fileIdsByChannel()
{
    QFETCH(int, channel);
    QFETCH(int, config);
    QFETCH(int, desc);
    QFETCH(int, touch);
    // The lookups are plain functions of the channel number and need neither a model nor an open
    // port.
    QCOMPARE(configFileIdForChannel(channel), config);
    QCOMPARE(descFileIdForChannel(channel), desc);
    QCOMPARE(touchFileIdForChannel(channel), touch);
}

void CtrlRequestsTest::modeLookups()
{
    CtrlTestModel model;
    // With no modes loaded the lookup returns null, so callers have to check the result before
    // using it.
    QVERIFY(!model.currentModeContext(6));
    // The second argument is the sequence number that findModeBySeq() searches by. It is
    // independent of the position in the list, which the current mode refers to.
    auto a = std::make_shared<ModeContext>(0, 0x3000, QStringLiteral("A"), std::vector<int>{0x1001});
    auto b = std::make_shared<ModeContext>(1, 0x3001, QStringLiteral("B"), std::vector<int>{0x1002});
    model.m_modes[6] = {a, b};
    // The current mode is 0 by default and serves as an index into the channel's list, so this
    // gives the first entry.
    QCOMPARE(model.currentModeContext(6), a);
    model.m_currentMode[6] = 1;
    QCOMPARE(model.currentModeContext(6), b);
    // Two modes are loaded, so index 2 is one past the end. The result is null, not the last mode.
    model.m_currentMode[6] = 2;
    QVERIFY(!model.currentModeContext(6));
    QCOMPARE(model.findModeBySeq(6, 0x3001), b);
    QVERIFY(!model.findModeBySeq(6, 0x3002));
    // Sequence number 0x3000 exists, but on channel 6 only. The search stays within the channel it
    // is given.
    QVERIFY(!model.findModeBySeq(5, 0x3000));

    model.m_eqSegmentCounts[5][0x2001] = 10;
    QCOMPARE(model.eqGroupSegmentCount(5, 0x2001), 10);
    // An unknown group gives 0, and so does a known group under another channel, so 0 can simply
    // mean that nothing has been stored for that pair.
    QCOMPARE(model.eqGroupSegmentCount(5, 0x2002), 0);
    QCOMPARE(model.eqGroupSegmentCount(6, 0x2001), 0);
}

QTEST_MAIN(CtrlRequestsTest)
#include "tst_ctrl_requests.moc"
