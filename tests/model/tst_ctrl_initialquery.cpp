// The initial query of every channel against the simulated firmware at command
// level: the command words the controller sends, in order, and the order of the
// lifecycle signals it emits.
#include "comm/CommCmd.h"
#include "comm/CommMetaTypes.h"
#include "devsim/DeviceProfile.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "support/LifecycleCommandDevice.h"
#include "support/LifecycleSignalLog.h"
#include "values/Crc16.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QtTest>

namespace {

// It reaches the multi-channel row twice, as the channel to open and, through arg(), in decimal
// inside the expected signal text (268431086), so both follow a change here.
constexpr int kMultiChannel = 0x0FFFEEEE;

// Each group a one-byte integer (value id 1), as a stand-in for the panels.
void installSimplePanels()
{
    // The builder is installed globally rather than on a model, so it has to be in place before a
    // model starts its query. That is why init() sets it and cleanup() takes it away again.
    setEffectPanelBuilder([](int, ValueRegistry* registry, const std::vector<int>& groupIds) {
        for (int id : groupIds) {
            ValueGroup* group = createValueGroup(registry, id);
            createIntValue(registry, 0)->appendTo(group, 1)->setId(1);
        }
    });
}

// Low byte first, whatever the host's byte order: 0x1001 becomes 01 10. Anything above 16 bits is
// dropped.
QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

// Effect configuration image: format 2, version 1.0.0.0, one mode block (seq)
// holding one item of group groupId with a one-byte image.
QByteArray oneItemImage(int seq, int groupId, char value)
{
    // The checksum covers group id, length and value, but not itself. For group 0x1001 and value
    // 42 the covered bytes are 01 10 01 00 2A.
    QByteArray covered = le16(groupId) + le16(1) + QByteArray(1, value);
    const QByteArray item = le16(crc16(covered)) + covered;
    // Five header bytes, the mode's sequence number, the length of the item including its
    // checksum, then the item. With a one-byte value the item is 2 + 5 = 7 bytes and the image 5 +
    // 2 + 2 + 7 = 16, the size the config file test expects in the log.
    return QByteArray::fromHex("0201000000") + le16(seq) + le16(item.size()) + item;
}

// What a row changes on the simulated device or the model before the port is opened. The data
// table carries it as a plain int, and the test casts it back.
enum class Setup {
    None,
    EffFiles,
    EffOwnFile,
    ToolkitFile,
    ToolkitNoFile,
    ToolkitSkipRead,
    NoTouchFile,
    NoRecords,
    PasswordGood,
    PasswordBad,
    OtherZq33nVersion,
};

} // namespace

// Each test builds its own model and device, so the panel builder is the one thing shared between
// them. Qt Test calls init() and cleanup() around every data row as well, not just around every
// test function.
class TestCtrlInitialQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerCommMetaTypes(); }
    void init() { installSimplePanels(); }
    void cleanup() { setEffectPanelBuilder(nullptr); }

    void initialQueryPerChannel_data();
    void initialQueryPerChannel();
    void eqGroupIdsArePagedSortedAndCounted();
    void zq32nSetsItsFlagAndQueriesInFull();
    void configFileValuesReachTheGroupsAndDescFileTheConstraints();
    void modeCountZeroStillQueriesModeZeroOnce();
};

void TestCtrlInitialQuery::initialQueryPerChannel_data()
{
    // The column names and types have to match the QFETCH lines of the test function, as Qt Test
    // looks them up by name at run time.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("signalOrder");

    // 256 goes out once, then 257 262 258 259 repeats for each mode, here two. 259 is the range
    // query, which is left out for a mode without groups.
    const QString effModes = "256 257 262 258 259 257 262 258 259";
    // Without file 2 there are no values to take, so the groups are written (the w words) and 14:0
    // is sent once. In the two rows that read file 2 the w words vanish and 14:0 appears twice.
    QTest::newRow("eff-no-files")
        << 6 << "standard" << int(Setup::None)
        << "open 5 260 261 13 11:18 " + effModes + " 9 11:2 w1001 w1002 w1009 w1001 w1003 14:0"
        << "infoInitialQueryFinished(6) infoModeChanged(6,0) infoInitialSyncFinished(6)";
    // The apply asks for the current mode, the end of the query for mode 0; the first answer syncs.
    QTest::newRow("eff-desc-and-config-file")
        << 6 << "standard" << int(Setup::EffFiles)
        << "open 5 260 261 13 11:18 12:18 " + effModes + " 9 11:2 12:2 14:0 14:0"
        << "infoInitialQueryFinished(6) infoModeChanged(6,0) infoInitialSyncFinished(6) infoModeChanged(6,0)";
    // The standard simulated device's own 375-byte configuration file: read in 12 chunks.
    QString chunks;
    // Each piece brings its own leading space, so the string can be put between two others without
    // a double space. The count fits chunks of 32 bytes: 11 * 32 = 352, which leaves 23 for the
    // twelfth.
    for (int i = 0; i < 12; ++i)
        chunks += " 12:2";
    QTest::newRow("eff-the-device-s-own-config-file")
        << 6 << "standard" << int(Setup::EffOwnFile)
        << "open 5 260 261 13 11:18 " + effModes + " 9 11:2" + chunks + " 14:0 14:0"
        << "infoInitialQueryFinished(6) infoModeChanged(6,0) infoInitialSyncFinished(6) infoModeChanged(6,0)";
    QTest::newRow("eq-standard")
        << 5 << "standard" << int(Setup::None)
        << "open 5 260 261 13 13 13 11:17 256 257 262 258 259 257 262 258 259 9 11:1 w2001 w2002 w2003 14:0"
        << "infoInitialQueryFinished(5) infoModeChanged(5,0) infoInitialSyncFinished(5)";
    QTest::newRow("aec-no-config-file")
        << 8 << "standard" << int(Setup::None)
        << "open 5 260 261 13 11:17 256 257 262 258 259 9 11:1 w3000 w2003 14:0"
        << "infoInitialQueryFinished(8) infoModeChanged(8,0) infoInitialSyncFinished(8)";
    // Command 10 comes after 9 and before the configuration file is asked for. Once the password
    // is accepted, the rest is the same as in the row without files.
    QTest::newRow("password-accepted")
        << 6 << "standard" << int(Setup::PasswordGood)
        << "open 5 260 261 13 11:18 " + effModes + " 9 10 11:2 w1001 w1002 w1009 w1001 w1003 14:0"
        << "infoRequiredPassword(6,0) infoInitialQueryFinished(6) infoModeChanged(6,0) infoInitialSyncFinished(6)";
    // A refusal ends the exchange at command 10: no 11:2, no 14:0 and neither of the finished
    // signals.
    QTest::newRow("password-refused")
        << 6 << "standard" << int(Setup::PasswordBad) << "open 5 260 261 13 11:18 " + effModes + " 9 10"
        << "infoRequiredPassword(6,0) infoInvalidPassword(6)";
    // 515 is sent once per record, so two records give two of them and two lengths in the signal.
    // With a count of zero it is not sent at all.
    QTest::newRow("record") << 9 << "standard" << int(Setup::None) << "open 512 515 515"
                            << "infoInitialSyncFinished(9) infoQueryRecordCount(9,2,[516 516])";
    QTest::newRow("record-count-zero") << 9 << "standard" << int(Setup::NoRecords) << "open 512"
                                       << "infoInitialSyncFinished(9) infoQueryRecordCount(9,0,[])";
    QTest::newRow("var-record") << 19 << "standard" << int(Setup::None) << "open 512"
                                << "infoInitialSyncFinished(19) infoQueryRecordCount(19,1,[])";
    // The order differs from channel 9: here the record count is announced before the sync signal,
    // and 768 closes the query even when there are no records.
    QTest::newRow("mic") << 32 << "standard" << int(Setup::None) << "open 512 515 768"
                         << "infoQueryRecordCount(32,1,[516]) infoInitialSyncFinished(32) infoMicDutQueryInfo(32)";
    QTest::newRow("mic-count-zero") << 32 << "standard" << int(Setup::NoRecords) << "open 512 768"
                                    << "infoInitialSyncFinished(32) infoMicDutQueryInfo(32)";
    QTest::newRow("touch") << 10 << "standard" << int(Setup::None) << "open 5 11:-1 12:-1"
                           << "infoDescFile(10,-1,014b3100030a0b004b3200030a0b04) infoInitialSyncFinished(10)";
    QTest::newRow("touch-no-file-stops-silently")
        << 10 << "standard" << int(Setup::NoTouchFile) << "open 5 11:-1" << "";
    QTest::newRow("io-test-syncs-at-once") << 11 << "standard" << int(Setup::None) << "open"
                                           << "infoInitialSyncFinished(11)";
    QTest::newRow("multi-channel-syncs-at-once")
        << kMultiChannel << "standard" << int(Setup::None) << "open"
        << QStringLiteral("infoInitialSyncFinished(%1)").arg(kMultiChannel);
    // The asterisk is a placeholder that the test function replaces with the hex dump of the file
    // it generates. The 70 bytes take three reads.
    QTest::newRow("toolkit-config-file")
        << 17 << "standard" << int(Setup::ToolkitFile) << "open 5 11:3 12:3 12:3 12:3 14:0"
        << "infoConfigFileRead(17,3,*) infoModeChanged(17,0) infoInitialSyncFinished(17)";
    QTest::newRow("toolkit-no-config-file-stops")
        << 17 << "standard" << int(Setup::ToolkitNoFile) << "open 5 11:3" << "";
    // With the read skipped neither 11:3 nor infoConfigFileRead appears, yet the mode is still
    // requested and the sync still completes.
    QTest::newRow("toolkit-skips-the-device-config")
        << 17 << "standard" << int(Setup::ToolkitSkipRead) << "open 5 14:0"
        << "infoModeChanged(17,0) infoInitialSyncFinished(17)";
    // Same profile as the next row with one version element changed, which is enough to bring back
    // the full exchange.
    QTest::newRow("eq-zq33n-other-version-asks-the-device")
        << 5 << "zq33n-0711" << int(Setup::OtherZq33nVersion)
        << "open 5 260 261 13 13 13 11:17 256 257 262 258 259 257 262 258 259 9 11:1 w2001 w2002 w2003 14:0"
        << "infoInitialQueryFinished(5) infoModeChanged(5,0) infoInitialSyncFinished(5)";
    // Only command 5 goes to the device. No mode is requested, so infoModeChanged is missing
    // between the two finished signals.
    QTest::newRow("eq-zq33n-0711-from-the-built-in-model")
        << 5 << "zq33n-0711" << int(Setup::None) << "open 5"
        << "infoInitialQueryFinished(5) infoInitialSyncFinished(5)";
}

void TestCtrlInitialQuery::initialQueryPerChannel()
{
    QFETCH(int, channel);
    QFETCH(QString, profile);
    QFETCH(int, setup);
    QFETCH(QString, words);
    QFETCH(QString, signalOrder);

    CtrlTestModel model;
    // Attached before the port is opened, so that it also records what is emitted during opening.
    LifecycleSignalLog log(&model);
    LifecycleCommandDevice device;
    QVERIFY(devsim::DeviceProfile::apply(profile, device.state));
    device.state.channel(6).files.remove(2); // no effect panels to apply it to (EffOwnFile puts it back)
    // This has to be a reference, because the cases below edit the device's own state through it.
    // It comes after the removal above, so a case that sets file 2 on channel 6 has the last word.
    devsim::ChannelState& st = device.state.channel(channel);
    QByteArray toolkitFile;
    switch (Setup(setup)) {
    case Setup::EffOwnFile: {
        // A second, untouched device state supplies the file, as the copy in the device under test
        // was removed a few lines up.
        devsim::DeviceState shipped;
        devsim::DeviceProfile::apply(QStringLiteral("standard"), shipped);
        st.files[2] = shipped.channel(6).files.value(2);
        break;
    }
    case Setup::EffFiles:
        st.files[18] = QByteArray::fromHex("0100010000000110");
        // Sequence number and group id must name a mode and group the device really reports;
        // 0x3000 is mode 0, which contains group 0x1001.
        st.files[2] = oneItemImage(0x3000, 0x1001, 42);
        break;
    case Setup::ToolkitFile:
        // All 70 bytes differ, so a lost, repeated or swapped chunk shows up in the comparison.
        for (int i = 0; i < 70; ++i)
            toolkitFile.append(char(i));
        st.files[3] = toolkitFile;
        break;
    case Setup::ToolkitNoFile:
        st.files.remove(3);
        break;
    case Setup::ToolkitSkipRead:
        model.setSkipDeviceConfigRead(true);
        break;
    case Setup::NoTouchFile:
        st.files.clear();
        break;
    case Setup::NoRecords:
        // The count and the list of lengths are separate fields and are emptied together to keep
        // them consistent.
        st.recordCount = 0;
        st.packageLengths.clear();
        break;
    case Setup::PasswordGood:
    case Setup::PasswordBad:
        st.passwordRequired = true;
        st.password = "pw";
        // Nobody is there to type a password, so the signal is answered from this handler, with
        // the channel and tag it carried. Both password rows share the device setup and differ
        // only in the answer.
        QObject::connect(&model, &GlobalModel::infoRequiredPassword, &model, [&model, setup](int ch, int tag) {
            model.fireQueryPasswordValid(ch, tag, Setup(setup) == Setup::PasswordGood ? "pw" : "nope");
        });
        break;
    case Setup::OtherZq33nVersion:
        st.version[3] = 2;
        break;
    case Setup::None:
        break;
    }

    model.openPort(channel, QStringLiteral("/dev/ttyTEST0"), 115200);
    device.run(model);

    // Joining the words compares the whole sequence at once, so an extra, missing or reordered
    // command fails the row.
    QCOMPARE(device.words.join(' '), words);
    QString expected = signalOrder;
    if (Setup(setup) == Setup::ToolkitFile)
        expected.replace("*", QString::fromLatin1(toolkitFile.toHex()));
    QCOMPARE(log.signalsOnly().join(' '), expected);
    // The exchange is over: nothing in flight, nothing left.
    QCOMPARE(model.inFlight(), 0);
    // This holds for the rows that stop early too: giving up must also leave the queue empty.
    QVERIFY(model.pendingCommands().empty());
    // This stop emits no signal the row could check, so the log entry is what tells it from a
    // query that simply ended.
    if (Setup(setup) == Setup::ToolkitNoFile)
        QVERIFY(log.entries.contains("F:failed to read config file from device"));
}

void TestCtrlInitialQuery::eqGroupIdsArePagedSortedAndCounted()
{
    CtrlTestModel model;
    LifecycleSignalLog log(&model);
    LifecycleCommandDevice device;
    QVERIFY(devsim::DeviceProfile::apply("many-groups", device.state));
    // Announced in reverse with a duplicate: the model keeps them sorted and once each.
    QVector<devsim::EqGroup>& groups = device.state.channel(5).eqGroups;
    // Reversed first, then the new front element is appended, so the duplicate arrives on the last
    // page, far from its twin. Removing only adjacent duplicates before sorting would miss it.
    std::reverse(groups.begin(), groups.end());
    groups.append(groups.front());

    model.openPort(5, QStringLiteral("/dev/ttyTEST0"), 115200);
    device.run(model, 2000);

    QCOMPARE(device.words.count("261"), 3); // 41 ids: 16, 16, 9
    // One query per distinct id: the duplicate is dropped before the groups are asked about,
    // otherwise this would be 41.
    QCOMPARE(device.words.count("13"), 40);
    const std::vector<int>& ids = model.eqGroupIds(5);
    QCOMPARE(int(ids.size()), 40);
    QVERIFY(std::is_sorted(ids.begin(), ids.end()));
    QCOMPARE(model.m_eqGroupCount[5], 40);
    QCOMPARE(model.eqGroupSegmentCount(5, 0x2001), 1);
    QCOMPARE(model.eqGroupSegmentCount(5, 0x200A), 10);
    // The log reports the number the device announced, duplicate included, while m_eqGroupCount
    // holds the 40 that remain.
    QVERIFY(log.entries.contains("L:EQ Group Id Count = 41"));
    QVERIFY(log.entries.contains("L:EQ valid point 0x2028 -> 10"));
    QVERIFY(log.signalsOnly().endsWith("infoInitialSyncFinished(5)"));
}

void TestCtrlInitialQuery::zq32nSetsItsFlagAndQueriesInFull()
{
    CtrlTestModel model;
    LifecycleCommandDevice device;
    QVERIFY(devsim::DeviceProfile::apply("zq32n", device.state));
    model.openPort(5, QStringLiteral("/dev/ttyTEST0"), 115200);
    device.run(model);
    QVERIFY(model.sdkIsZq32n());
    QVERIFY(!model.sdkIsZq33nV0711());
    // 260 straight after 5 shows that the built-in model was not used; with it the exchange would
    // have ended at 5.
    QCOMPARE(device.words.mid(0, 3).join(' '), QStringLiteral("open 5 260"));
    QCOMPARE(model.sdkNames()[5], QStringLiteral("ZQ32N"));
    QCOMPARE(EQVer::toString(model.versions()[5]), QStringLiteral("0.7.2.0"));
}

void TestCtrlInitialQuery::configFileValuesReachTheGroupsAndDescFileTheConstraints()
{
    CtrlTestModel model;
    LifecycleSignalLog log(&model);
    LifecycleCommandDevice device;
    // No profile is applied here, so the test runs on the device's default state plus the two
    // files.
    devsim::ChannelState& st = device.state.channel(6);
    st.files[18] = QByteArray::fromHex("0100010000000110");
    st.files[2] = oneItemImage(0x3000, 0x1001, 42);
    model.openPort(6, QStringLiteral("/dev/ttyTEST0"), 115200);
    device.run(model);

    QCOMPARE(int(model.modes(6).size()), 2);
    const auto& music = model.modes(6)[0];
    QCOMPARE(music->name(), QStringLiteral("Music"));
    QCOMPARE(music->seq(), 0x3000);
    QCOMPARE(music->groupIds(), (std::vector<int>{0x1001, 0x1002, 0x1009}));
    // The unchecked cast relies on installSimplePanels(), which puts a single integer value into
    // each group. A different builder would need a different cast.
    auto* value = static_cast<IntValue*>(music->registry()->findGroup(0x1001)->values().front());
    QCOMPARE(value->value(), 42);
    // The eight bytes of file 18 come out as one constraint of type 1 with the single pair (0,
    // 0x1001).
    QCOMPARE(int(model.constraints(6).size()), 1);
    QCOMPARE(model.constraints(6)[0].type, 1);
    QCOMPARE(model.constraints(6)[0].args, (std::vector<std::pair<int, int>>{{0, 0x1001}}));
    // Nothing was written back: the device's values were taken.
    QVERIFY(device.state.channel(6).writeLog.isEmpty());
    QVERIFY(log.entries.contains("S:file id = 2, size = 16"));
    QVERIFY(log.entries.contains("L:mode 1 seq = 0x3001"));
    QVERIFY(log.entries.contains("L:mode 0, group count = 3"));
    QVERIFY(log.entries.contains("L:[0x1001,0x1002,0x1009,]"));
}

void TestCtrlInitialQuery::modeCountZeroStillQueriesModeZeroOnce()
{
    CtrlTestModel model;
    LifecycleCommandDevice device;
    device.state.channel(6).modes.clear();
    // The firmware still names a mode 0 when asked, and takes it.
    device.intercept = [](const CommCmd& cmd, CommCmdResultTy* result) {
        // These commands get their answers here, since the device has no mode left to describe.
        // Returning false leaves every other command to the simulated device.
        if (cmd.kind() == CommCmdKind::QueryModeName || cmd.kind() == CommCmdKind::QueryModeSeqNumber
            || cmd.kind() == CommCmdKind::QueryModeEnableGroupCount || cmd.kind() == CommCmdKind::ChangeMode) {
            // Four zero bytes serve as the default answer for the sequence number and the group
            // count, so the mode ends up with no groups.
            QByteArray reply(4, '\0');
            // The explicit length keeps the terminating zero byte in the reply; without it the
            // array would end after the X.
            if (cmd.kind() == CommCmdKind::QueryModeName)
                reply = QByteArray("X\0", 2);
            else if (cmd.kind() == CommCmdKind::ChangeMode)
                reply = "OK";
            *result = const_cast<CommCmd&>(cmd).parseReply(reply, 0);
            return true;
        }
        return false;
    };
    model.openPort(6, QStringLiteral("/dev/ttyTEST0"), 115200);
    // The comparison skips the first six words, open 5 260 261 13 11:18, which are the same as in
    // the other channel 6 queries.
    device.run(model);
    // No range query for a mode without groups.
    QCOMPARE(device.words.mid(6).join(' '), QStringLiteral("256 257 262 258 9 11:2 14:0"));
    // The model ends up with one mode although the device's own list is empty.
    QCOMPARE(int(model.modes(6).size()), 1);
}

// The class is declared with Q_OBJECT in a .cpp file, so its generated moc code has to be included
// below, after the class definition.
QTEST_MAIN(TestCtrlInitialQuery)
#include "tst_ctrl_initialquery.moc"
