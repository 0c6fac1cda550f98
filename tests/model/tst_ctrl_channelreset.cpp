// A channel reset empties the channel's whole model and every exchange in progress on
// it, in one step, and keeps what identifies the device and the user's switches; other
// channels are not touched.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "model/ChannelState.h"
#include "support/CtrlTestModel.h"
#include "support/LifecycleSignalLog.h"
#include "values/ModeContext.h"

#include <QtTest>

namespace {

class ResetModel : public CtrlTestModel
{
public:
    using GlobalModel::m_channels;
    using GlobalModel::m_flashBackupFile;
    using GlobalModel::m_fileContent;
    using GlobalModel::m_queryModeName;
    using GlobalModel::m_queryModeSeq;
    using GlobalModel::m_versions;
    using GlobalModel::m_sdkNames;
    using GlobalModel::m_versionTexts;
    using GlobalModel::m_constraints;
};

// Every field of the channel's record set to something that is not its empty value.
void fillChannel(ResetModel& m, int ch)
{
    m.m_eqGroupCount[ch] = 2;
    m.m_eqGroupIds[ch] = {0x2001, 0x2002};
    m.m_eqSegmentCounts[ch][0x2001] = 10;
    m.m_modes[ch] = {std::make_shared<ModeContext>(0, 0x3000, QStringLiteral("A"), std::vector<int>{0x1001})};
    m.m_constraints[ch] = {GroupConstraint{}};
    m.m_eqGroupIdsRead[ch] = 1;
    m.m_validPointsIndex[ch] = 1;
    m.m_modeCount[ch] = 3;
    m.m_queryModeIndex[ch] = 2;
    m.m_queryModeGroupIds[ch] = {0x1001};
    m.m_queryModeGroupCount[ch] = 4;
    m.m_queryModeGroupIdsRead[ch] = 1;
    m.m_queryModeName[ch] = QStringLiteral("Music");
    m.m_queryModeSeq[ch] = 0x3000;
    m.m_fileIdReading[ch] = 2;
    m.m_fileSize[ch] = 70;
    m.m_fileBytesRead[ch] = 32;
    m.m_fileContent[ch] = QByteArray(32, 'x');
    m.m_flashBackupFile[ch] = QStringLiteral("backup.lbk");
    m.m_versions[ch] = EQVer{1, 2, 3, 4};
    m.m_sdkNames[ch] = QStringLiteral("SIM");
    m.m_versionTexts[ch] = QStringLiteral("1.2.3.4_mic_effect");
    m.m_currentMode[ch] = 1;
    m.m_sendEnabled[ch] = true;
}

} // namespace

class CtrlChannelResetTest : public QObject
{
    Q_OBJECT
private slots:
    void resetEmptiesModelAndExchangesKeepsIdentity();
    void resetLeavesOtherChannels();
    void fileReadAfterAResetStartsEmpty();
    void closeResetsEveryChannel();
};

void CtrlChannelResetTest::resetEmptiesModelAndExchangesKeepsIdentity()
{
    ResetModel m;
    fillChannel(m, 6);
    m.resetChannel(6);

    // The model and the exchanges in progress: all gone.
    QCOMPARE(m.m_eqGroupCount[6], 0);
    QVERIFY(m.m_eqGroupIds[6].empty());
    QVERIFY(m.m_eqSegmentCounts[6].empty());
    QVERIFY(m.modes(6).empty());
    QVERIFY(m.constraints(6).empty());
    QCOMPARE(m.m_eqGroupIdsRead[6], 0);
    QCOMPARE(m.m_validPointsIndex[6], 0u);
    QCOMPARE(m.m_modeCount[6], 0);
    QCOMPARE(m.m_queryModeIndex[6], 0);
    QVERIFY(m.m_queryModeGroupIds[6].empty());
    QCOMPARE(m.m_queryModeGroupCount[6], 0);
    QCOMPARE(m.m_queryModeGroupIdsRead[6], 0);
    QVERIFY(m.m_queryModeName[6].isEmpty());
    QCOMPARE(m.m_queryModeSeq[6], 0);
    QCOMPARE(m.m_fileIdReading[6], 0);
    QCOMPARE(m.m_fileSize[6], 0);
    QCOMPARE(m.m_fileBytesRead[6], 0);
    QVERIFY(m.m_fileContent[6].isEmpty());
    QVERIFY(m.m_flashBackupFile[6].isEmpty());

    // What names the device, the current mode and the send switch stay.
    QCOMPARE(m.versions()[6], (EQVer{1, 2, 3, 4}));
    QCOMPARE(m.sdkNames()[6], QStringLiteral("SIM"));
    QCOMPARE(m.m_versionTexts[6], QStringLiteral("1.2.3.4_mic_effect"));
    QCOMPARE(m.currentMode(6), 1);
    QVERIFY(m.m_sendEnabled[6]);
}

void CtrlChannelResetTest::resetLeavesOtherChannels()
{
    ResetModel m;
    fillChannel(m, 5);
    fillChannel(m, 6);
    m.resetChannel(6);
    QCOMPARE(m.m_eqGroupCount[5], 2);
    QCOMPARE(int(m.modes(5).size()), 1);
    QCOMPARE(m.m_fileContent[5].size(), 32);
    QCOMPARE(m.m_queryModeIndex[5], 2);
}

void CtrlChannelResetTest::fileReadAfterAResetStartsEmpty()
{
    // A read cut off by a reset must not lend its bytes or offset to the next one.
    ResetModel m;
    m.openAndHold(6);
    m.completeInFlight(); // the version query goes out
    m.m_fileIdReading[6] = 2;
    m.m_fileSize[6] = 70;
    m.m_fileBytesRead[6] = 32;
    m.m_fileContent[6] = QByteArray(32, 'x');
    m.resetChannel(6);
    m.m_fileSize[6] = 70;
    m.fireQueryFileContent(6);
    bool found = false;
    for (const CommandQueueEntry& e : m.pendingCommands()) {
        if (const auto* q = dynamic_cast<const OnlineQueryFileContentCommCmd*>(e.cmd.get())) {
            QCOMPARE(q->offset(), 0);
            QCOMPARE(q->length(), 32);
            found = true;
        }
    }
    QVERIFY(found);
}

void CtrlChannelResetTest::closeResetsEveryChannel()
{
    ResetModel m;
    m.openAndHold(6);
    fillChannel(m, 6);
    fillChannel(m, 18);
    LifecycleSignalLog log(&m);
    m.closeContext();
    QVERIFY(m.modes(6).empty());
    QVERIFY(m.m_flashBackupFile[18].isEmpty());
    QVERIFY(m.m_fileContent[18].isEmpty());
    QCOMPARE(log.count(QStringLiteral("infoCurrentContextClosed()")), 1);
}

QTEST_MAIN(CtrlChannelResetTest)
#include "tst_ctrl_channelreset.moc"
