// Each command class names the catalogue row it is built on (kKind), which the
// controller's request template reads its time-out and pause from: the name must be
// the kind the class really builds.
#include "comm/CommCmdKinds.h"

#include <QtTest>

#include <functional>
#include <set>
#include <memory>

namespace {

// Pairs the kind a class declares with a way to build it, so that the finished object can be asked
// for its own kind. Construction waits until the test runs the row.
struct Row
{
    CommCmdKind named;
    std::function<std::shared_ptr<CommCmd>()> make;
};

// Cmd is named by the caller and the argument types are deduced. The arguments are taken and
// captured by value because the closure outlives this call. Deduction turns a plain 0 into an int,
// so a null pointer argument has to be passed with its type, as the SendBuffer row does.
template <class Cmd, class... Args>
Row row(Args... args)
{
    return {Cmd::kKind, [args...] { return std::make_shared<Cmd>(args...); }};
}

} // namespace

// Lets QtTest carry a Row in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class CmdKindsTest : public QObject
{
    Q_OBJECT
private slots:
    void namedKindIsBuiltKind_data();
    void namedKindIsBuiltKind();
    void everyKindHasARow();

private:
    // Kinds confirmed so far. QtTest runs all rows and slots on one object, so the set survives
    // from row to row and is complete when everyKindHasARow runs.
    std::set<int> m_seen;
};

// A kind added to the catalogue needs a row here, or everyKindHasARow fails. The arguments only
// have to suit the constructor, as the commands are built and asked for their kind but not sent.
void CmdKindsTest::namedKindIsBuiltKind_data()
{
    QTest::addColumn<Row>("r");
    // One buffer of four zero bytes serves all the file and flash rows that take content. Each
    // closure holds a reference, so it outlives this function.
    auto content = std::make_shared<QByteArray>(4, '\0');
    QTest::newRow("OpenPort") << row<OpenPortCommCmd>(6, QString(), 0, 1, 1);
    QTest::newRow("ReOpenPort") << row<ReOpenPortCommCmd>(-1, 1, 1);
    QTest::newRow("Noop") << row<NoopCommCmd>(6, 1, 1, 1);
    QTest::newRow("QueryVersion") << row<OnlineQueryVersionCommCmd>(6, 0, 1, 1);
    QTest::newRow("SendBuffer") << row<SendBufferCommCmd>(6, std::shared_ptr<uint8_t>(), 0, 0, 1, 1);
    QTest::newRow("QueryResend") << row<OnlineQueryResendCommCmd>(6, 1, 1);
    QTest::newRow("EQQueryValidPoints") << row<OnlineEQQueryValidPointsCommCmd>(6, 0x2001, 0, 1, 1);
    QTest::newRow("QueryPasswordRequired") << row<OnlineQueryPasswordRequiredCommCmd>(6, 0, 0, 1, 1);
    QTest::newRow("QueryPasswordValid") << row<OnlineQueryPasswordValidCommCmd>(6, 0, QString(), 0, 1, 1);
    QTest::newRow("QueryFileSize") << row<OnlineQueryFileSizeCommCmd>(6, 2, 0, 1, 1);
    QTest::newRow("QueryFileContent") << row<OnlineQueryFileContentCommCmd>(6, 2, 0, 4, 0, 1, 1);
    QTest::newRow("WriteFileSize") << row<OnlineWriteFileSizeCommCmd>(6, 2, content, 0, 1, 1);
    QTest::newRow("WriteFileContent") << row<OnlineWriteFileContentCommCmd>(6, 2, content, 0, 4, 0, 1, 1);
    QTest::newRow("PrepareWriteFile") << row<OnlinePrepareWriteFileCommCmd>(18, 2, content, 0, 1, 1);
    QTest::newRow("ReadFlashAddrRange")
        << row<OnlineReadFlashAddrRangeCommCmd>(18, 2, 0, 4, 0, 4, 0, content, content, 0, 1, 1);
    QTest::newRow("EraseFlashAddrRange") << row<OnlineEraseFlashAddrRangeCommCmd>(18, 2, 0, 4, content, QString(), 0, 1, 1);
    QTest::newRow("WriteFlashAddrRange") << row<OnlineWriteFlashAddrRangeCommCmd>(18, 2, 0, 4, 0, content, 0, 1, 1);
    QTest::newRow("QueryModeCount") << row<OnlineQueryModeCountCommCmd>(6, 0, 1, 1);
    QTest::newRow("QueryModeName") << row<OnlineQueryModeNameCommCmd>(6, 0, 0, 1, 1);
    QTest::newRow("QueryModeSeqNumber") << row<OnlineQueryModeSeqNumberCommCmd>(6, 0, 0, 1, 1);
    QTest::newRow("QueryModeEnableGroupCount") << row<OnlineQueryModeEnableGroupCountCommCmd>(6, 0, 0, 1, 1);
    QTest::newRow("QueryModeEnableGroupRange") << row<OnlineQueryModeEnableGroupRangeCommCmd>(6, 0, 0, 1, 0, 1, 1);
    QTest::newRow("QueryEQGroupCount") << row<OnlineQueryEQGroupCountCommCmd>(6, 0, 1, 1);
    QTest::newRow("QueryEQGroupRange") << row<OnlineQueryEQGroupRangeCommCmd>(6, 0, 1, 0, 1, 1);
    QTest::newRow("ChangeMode") << row<OnlineChangeModeCommCmd>(6, 0, 0, 1, 1);
    QTest::newRow("QueryRecordCount") << row<OnlineQueryRecordCountCommCmd>(9, 1, 1);
    QTest::newRow("QueryRecordPackageLength") << row<QueryRecordPackageLengthCommCmd>(0, 9, 1, 1);
    QTest::newRow("StartRecord") << row<OnlineStartRecordCommCmd>(0, 9, 1, 1);
    QTest::newRow("StopRecord") << row<OnlineStopRecordCommCmd>(0, 9, 1, 1);
    QTest::newRow("IoTestSetLevel") << row<OnlineIoTestSetLevelCommCmd>(1, 2, 1, 11, 1, 1);
    QTest::newRow("InfoResyncStart") << row<InfoResyncStartCommCmd>(17, 1, 1);
    QTest::newRow("InfoResyncFinished") << row<InfoResyncFinishedCommCmd>(17, 1, 1);
    QTest::newRow("MicDutQueryInfo") << row<OnlineMicDutQueryInfoCommCmd>(32, 1, 1);
    QTest::newRow("MicDutSetGain") << row<OnlineMicDutSetGainCommCmd>(32, 3, 1, 1);
    QTest::newRow("MicDutSetDacGain") << row<OnlineMicDutSetDacGainCommCmd>(32, 3, 1, 1);
    QTest::newRow("MicDutSetSampleRate") << row<OnlineMicDutSetSampleRateCommCmd>(32, 16000, 1, 1);
    QTest::newRow("MicDutStart") << row<OnlineMicDutStartCommCmd>(32, 1, 1);
    QTest::newRow("MicDutStop") << row<OnlineMicDutStopCommCmd>(32, 1, 1);
    QTest::newRow("MicDutMicSel") << row<OnlineMicDutMicSelCommCmd>(32, true, 1, 1, 1);
    QTest::newRow("MicDutStartScan") << row<OnlineMicDutStartScanCommCmd>(32, 1, 1);
    QTest::newRow("MicDutStopScan") << row<OnlineMicDutStopScanCommCmd>(32, 1, 1);
    QTest::newRow("QuerySysInfo") << row<OnlineQuerySysInfoCommCmd>(6, 1, 1);
    QTest::newRow("TouchDbgGetAnaVolCfg") << row<OnlineTouchDbgGetAnaVolCfg>(10, 0x3101, 1, 1);
}

void CmdKindsTest::namedKindIsBuiltKind()
{
    QFETCH(Row, r);
    const std::shared_ptr<CommCmd> cmd = r.make();
    // Compared as ints so that a mismatch prints both numbers.
    QCOMPARE(int(cmd->kind()), int(r.named));
    // Reached only when the comparison held, because QCOMPARE returns on failure. A row with a
    // wrong kind is therefore missing from the set as well.
    m_seen.insert(int(r.named));
}

// Depends on the slot order: QtTest runs slots as declared, so the rows have filled m_seen by now.
// Run on its own, this test finds an empty set and fails.
void CmdKindsTest::everyKindHasARow()
{
    // Counts distinct kinds, not rows. Two rows of the same kind add one entry, so a duplicate
    // can't hide a kind that has no row.
    QCOMPARE(int(m_seen.size()), commCmdDescriptorCount());
}

QTEST_MAIN(CmdKindsTest)
#include "tst_cmdkinds.moc"
