// Online, offline and reopen: the counting of failed resend queries, the one
// offline signal, one reopen at a time, a failed reopen that keeps the model,
// a new open that starts clean, and the autosave hook before a context is lost.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "support/LifecycleCommandDevice.h"
#include "support/LifecycleSignalLog.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

class OfflineModel : public CtrlTestModel
{
public:
    using GlobalModel::m_deviceOffline;
    using GlobalModel::m_initialSyncPending;
    using GlobalModel::m_reopenAllowed;
    using GlobalModel::m_resendFailures;

    // A resend query that ended with code, as the command thread reports it.
    void resendResult(CommCmdResultTy code, const QByteArray& reply = QByteArray())
    {
        auto cmd = std::make_shared<OnlineQueryResendCommCmd>(6, commToken(), 300);
        if (!reply.isEmpty())
            cmd->parseReply(reply, 0);
        infoResult(code, cmd);
    }
    int pushedOf(CommCmdKind kind) const
    {
        int n = 0;
        for (const auto& c : const_cast<OfflineModel*>(this)->sink().pushed)
            n += c->kind() == kind ? 1 : 0;
        return n;
    }
};

void installSimplePanels()
{
    setEffectPanelBuilder([](int, ValueRegistry* registry, const std::vector<int>& groupIds) {
        for (int id : groupIds)
            createIntValue(registry, 0)->appendTo(createValueGroup(registry, id), 1)->setId(1);
    });
}

// Opens channel 6 against the command-level firmware and runs the initial query.
void connectAndSync(OfflineModel& model, LifecycleCommandDevice& device)
{
    model.openPort(6, QStringLiteral("/dev/ttyTEST0"), 115200);
    device.run(model);
}

} // namespace

class TestCtrlOffline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerCommMetaTypes(); }
    void init() { installSimplePanels(); }
    void cleanup() { setEffectPanelBuilder(nullptr); }

    void secondFailureGoesOfflineOnceAndReopensOnce();
    void everyWayOfFailingCounts_data();
    void everyWayOfFailingCounts();
    void answerAfterOfflineAsksForResendAndStartsCountingAgain();
    void failedReopenKeepsTheModelAndIsTriedAgain();
    void writeThatKeepsFailingDoesNotHoldOffTheOfflineDetection();
    void openStartsClean();
    void autosaveHookRunsBeforeTheModelGoes();
    void offlineTriesWaitLongerEachTime();
    void lostContextIsReportedUnlessANewOpenReplacesIt();
    void initialWriteWaitsWhenTheWindowHoldsIt_data();
    void initialWriteWaitsWhenTheWindowHoldsIt();
    void invalidPasswordIsReportedWhenThePromptIsCancelled();
};

void TestCtrlOffline::secondFailureGoesOfflineOnceAndReopensOnce()
{
    OfflineModel model;
    model.openAndHold(6);
    LifecycleSignalLog log(&model);

    model.resendResult(CCRT_QueryResendFailed);
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!model.m_deviceOffline);

    model.resendResult(CCRT_QueryResendFailed);
    QCOMPARE(log.entries, (QStringList{"F:query resend failed", "infoDeviceOffline(6)"}));
    QVERIFY(model.m_deviceOffline);
    QCOMPARE(model.pushedOf(CommCmdKind::ReOpenPort), 1);
    QCOMPARE(model.lastPushed()->kind(), CommCmdKind::ReOpenPort);
    QCOMPARE(model.lastPushed()->channel(), -1);

    // While the reopen has not answered: the text again, nothing else.
    log.clear();
    model.resendResult(CCRT_QueryResendFailed);
    model.resendResult(CCRT_QueryResendFailed);
    QCOMPARE(log.entries, (QStringList{"F:query resend failed", "F:query resend failed"}));
    QCOMPARE(model.pushedOf(CommCmdKind::ReOpenPort), 1);

    // Its answer allows the next one.
    model.infoResult(CCRT_ReOpenPortFailed, model.sink().pushed[1]);
    model.resendResult(CCRT_QueryResendFailed);
    QCOMPARE(model.pushedOf(CommCmdKind::ReOpenPort), 2);
    QCOMPARE(log.count("infoDeviceOffline(6)"), 0);
}

void TestCtrlOffline::everyWayOfFailingCounts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("perFailure");
    QTest::newRow("resend-failed") << int(CCRT_QueryResendFailed) << "";
    QTest::newRow("timeout") << int(CCRT_Timeout) << "F:command failed, timeout";
    QTest::newRow("port-not-open") << int(CCRT_PortNotOpen) << "";
}

void TestCtrlOffline::everyWayOfFailingCounts()
{
    QFETCH(int, code);
    QFETCH(QString, perFailure);
    OfflineModel model;
    model.openAndHold(6);
    LifecycleSignalLog log(&model);
    model.resendResult(CommCmdResultTy(code));
    QCOMPARE(log.entries.join(" | "), perFailure);
    model.resendResult(CommCmdResultTy(code));
    QCOMPARE(log.count("infoDeviceOffline(6)"), 1);
    QCOMPARE(log.count("F:query resend failed"), 1);
    QCOMPARE(log.count("infoCurrentContextClosed()"), 0);
    QCOMPARE(model.pushedOf(CommCmdKind::ReOpenPort), 1);
}

void TestCtrlOffline::answerAfterOfflineAsksForResendAndStartsCountingAgain()
{
    OfflineModel model;
    model.openAndHold(6);
    LifecycleSignalLog log(&model);
    model.resendResult(CCRT_QueryResendFailed);
    model.resendResult(CCRT_QueryResendFailed);
    log.clear();

    // The device answers without asking for values: after being offline it still gets them.
    model.resendResult(CCRT_QueryResend, "NO");
    QCOMPARE(log.entries, (QStringList{"S:resend required: 6", "infoAskForResend(6)"}));
    QVERIFY(!model.m_deviceOffline);
    QCOMPARE(model.m_resendFailures, 0);

    log.clear();
    model.resendResult(CCRT_QueryResend, "NO");
    QCOMPARE(log.entries, (QStringList{"infoDeviceOnline(6)"}));
    model.resendResult(CCRT_QueryResendFailed);
    QVERIFY(log.messagesOnly().isEmpty());
}

void TestCtrlOffline::failedReopenKeepsTheModelAndIsTriedAgain()
{
    OfflineModel model;
    LifecycleCommandDevice device;
    connectAndSync(model, device);
    QCOMPARE(int(model.modes(6).size()), 2);
    LifecycleSignalLog log(&model);

    // The port is gone and will not open again.
    device.intercept = [](const CommCmd& cmd, CommCmdResultTy* result) {
        *result = cmd.kind() == CommCmdKind::ReOpenPort ? CCRT_ReOpenPortFailed : CCRT_PortNotOpen;
        return true;
    };
    const int wordsBefore = device.words.size();
    for (int tick = 0; tick < 5; ++tick) {
        model.fireQueryResend(6);
        model.fireQuerySysInfo(6);
        device.run(model);
    }
    QCOMPARE(int(model.modes(6).size()), 2);
    QCOMPARE(log.count("infoCurrentContextClosed()"), 0);
    QCOMPARE(log.count("infoDeviceOffline(6)"), 1);
    // From the second tick on, each tick tries one reopen.
    QCOMPARE(device.words.mid(wordsBefore).count("reopen"), 4);
    QCOMPARE(log.count("F:reopen failed"), 4);
}

void TestCtrlOffline::writeThatKeepsFailingDoesNotHoldOffTheOfflineDetection()
{
    OfflineModel model;
    LifecycleCommandDevice device;
    connectAndSync(model, device);
    LifecycleSignalLog log(&model);

    // Silence: every write fails (the synchronous link reports its time-out so), and so does the poll.
    device.intercept = [](const CommCmd& cmd, CommCmdResultTy* result) {
        if (cmd.kind() == CommCmdKind::ReOpenPort)
            return false;
        *result = cmd.failedResult();
        return true;
    };
    ValueGroup* group = model.modes(6)[0]->registry()->findGroup(0x1001);
    QVERIFY(group);
    model.sendValue(6, group);
    model.fireQueryResend(6);
    const int wordsBefore = device.words.size();
    device.run(model);
    model.fireQueryResend(6);
    device.run(model);

    QCOMPARE(device.words.mid(wordsBefore).join(' '), QStringLiteral("w1001 w1001 w1001 w1001 w1001 w1001 4 4 reopen"));
    QCOMPARE(log.count("F:send buffer failed"), 6);
    QCOMPARE(log.count("infoDeviceOffline(6)"), 1);
}

void TestCtrlOffline::openStartsClean()
{
    OfflineModel model;
    LifecycleCommandDevice device;
    connectAndSync(model, device);
    // What an earlier connection may leave behind.
    model.m_reopenAllowed = false;
    model.m_deviceOffline = true;
    model.m_resendFailures = 3;
    model.m_initialSyncPending = true;
    model.closeContext();
    // A model built from a file, without a port.
    model.m_modes[6].push_back(std::make_shared<ModeContext>(0, 0x3000, "File", std::vector<int>{}));
    LifecycleSignalLog log(&model);

    model.openPort(6, QStringLiteral("/dev/ttyTEST0"), 115200);
    QVERIFY(model.m_reopenAllowed);
    QVERIFY(!model.m_deviceOffline);
    QCOMPARE(model.m_resendFailures, 0);
    QVERIFY(!model.m_initialSyncPending);
    QVERIFY(model.modes(6).empty());
    QCOMPARE(log.entries, (QStringList{"infoCurrentContextClosed()"}));

    // A first answer of the new device is not taken for the end of an offline spell.
    device.run(model);
    log.clear();
    model.fireQueryResend(6);
    device.run(model);
    QCOMPARE(log.signalsOnly(), (QStringList{"infoDeviceOnline(6)"}));
    // Nor does a user's mode change end an initial synchronisation again.
    model.fireChangeMode(6, 1);
    device.run(model);
    QCOMPARE(log.count("infoInitialSyncFinished(6)"), 0);
}

void TestCtrlOffline::autosaveHookRunsBeforeTheModelGoes()
{
    OfflineModel model;
    LifecycleCommandDevice device;
    connectAndSync(model, device);
    QStringList calls;
    model.setContextClosingHook([&] {
        calls << QStringLiteral("modes=%1 closed=%2").arg(model.modes(6).size()).arg(model.closed());
    });

    // The port vanished from the list.
    model.closeContext();
    QCOMPARE(calls, (QStringList{"modes=2 closed=0"}));
    QVERIFY(model.modes(6).empty());
    model.closeContext();
    QCOMPARE(calls.size(), 1);

    // A new open over an open port, and the synchronous link reporting its port closed.
    connectAndSync(model, device);
    calls.clear();
    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    QCOMPARE(calls, (QStringList{"modes=2 closed=0"}));
    device.run(model);
    calls.clear();
    model.infoResult(CCRT_PortNotOpen, std::make_shared<OnlineChangeModeCommCmd>(6, 0, 0, model.commToken(), 5000));
    QCOMPARE(calls, (QStringList{"modes=2 closed=0"}));
    QVERIFY(model.modes(6).empty());
    // Later commands on the dead port find nothing to save.
    model.infoResult(CCRT_PortNotOpen, std::make_shared<OnlineChangeModeCommCmd>(6, 1, 0, model.commToken(), 5000));
    QCOMPARE(calls.size(), 1);
}

void TestCtrlOffline::offlineTriesWaitLongerEachTime()
{
    OfflineModel model;
    model.openAndHold(6);
    QVERIFY(model.offlineRetryDue());
    model.resendResult(CCRT_QueryResendFailed);
    // One failure is no offline spell: the next tick polls.
    QVERIFY(model.offlineRetryDue());
    QList<int> waits;
    for (int i = 0; i < 6; ++i) {
        model.resendResult(CCRT_QueryResendFailed);
        waits << model.offlineRetryWaitMs();
        QVERIFY(!model.offlineRetryDue());
    }
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 16000}));

    // The device answers: polled every tick again, and a later spell starts short.
    model.resendResult(CCRT_QueryResend, "NO");
    QVERIFY(model.offlineRetryDue());
    model.resendResult(CCRT_QueryResendFailed);
    model.resendResult(CCRT_QueryResendFailed);
    QCOMPARE(model.offlineRetryWaitMs(), 1000);

    // So does a new open.
    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    QVERIFY(model.offlineRetryDue());
    QCOMPARE(model.offlineRetryWaitMs(), 0);
}

void TestCtrlOffline::lostContextIsReportedUnlessANewOpenReplacesIt()
{
    OfflineModel model;
    LifecycleCommandDevice device;
    connectAndSync(model, device);
    QSignalSpy lost(&model, &GlobalModel::infoContextLost);

    // The user opens another port: no loss to report.
    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    device.run(model);
    QCOMPARE(lost.count(), 0);
    // The port leaves the list.
    model.closeContext();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("/dev/ttyTEST1"));
    model.closeContext();
    QCOMPARE(lost.count(), 1);

    // The link reports its port closed: once, while there was a model to lose.
    connectAndSync(model, device);
    model.infoResult(CCRT_PortNotOpen, std::make_shared<OnlineChangeModeCommCmd>(6, 0, 0, model.commToken(), 5000));
    model.infoResult(CCRT_PortNotOpen, std::make_shared<OnlineChangeModeCommCmd>(6, 1, 0, model.commToken(), 5000));
    QCOMPARE(lost.count(), 2);
    QCOMPARE(lost.at(1).at(0).toString(), QStringLiteral("/dev/ttyTEST0"));
    // The port then leaves the list too: the same loss, not reported again.
    model.closeContext();
    QCOMPARE(lost.count(), 2);
}

void TestCtrlOffline::initialWriteWaitsWhenTheWindowHoldsIt_data()
{
    QTest::addColumn<bool>("hold");
    QTest::newRow("autosave to be offered: held") << true;
    QTest::newRow("nothing to offer: written at once") << false;
}

void TestCtrlOffline::initialWriteWaitsWhenTheWindowHoldsIt()
{
    QFETCH(bool, hold);
    OfflineModel model;
    LifecycleCommandDevice device;
    QList<int> asked;
    model.setInitialWriteHoldHook([&](int channel) {
        asked << channel;
        return hold;
    });
    // The standard device has no configuration file: the tool's values are due.
    connectAndSync(model, device);
    QCOMPARE(asked, QList<int>{6});
    const QStringList words = device.words;
    const int modeChange = words.indexOf(QStringLiteral("14:0"));
    QVERIFY2(modeChange > 0, qPrintable(words.join(' ')));
    const QStringList writes = words.filter(QRegularExpression(QStringLiteral("^w")));
    if (hold) {
        // Nothing is written; the synchronisation still ends, and the write is handed
        // to whoever takes it, once.
        QVERIFY2(writes.isEmpty(), qPrintable(words.join(' ')));
        QVERIFY(model.initialSyncReached());
        QVERIFY(!model.takeHeldInitialWrite(5));
        QVERIFY(model.takeHeldInitialWrite(6));
        QVERIFY(!model.takeHeldInitialWrite(6));
    } else {
        // Every group before the mode change, as the initial synchronisation does it.
        QVERIFY(!writes.isEmpty());
        QVERIFY(words.lastIndexOf(QRegularExpression(QStringLiteral("^w"))) < modeChange);
        QVERIFY(!model.takeHeldInitialWrite(6));
    }

    // A held write does not outlive its connection.
    model.setInitialWriteHoldHook([](int) { return true; });
    connectAndSync(model, device);
    model.closeContext();
    QVERIFY(!model.takeHeldInitialWrite(6));
    model.setInitialWriteHoldHook(nullptr);
}

void TestCtrlOffline::invalidPasswordIsReportedWhenThePromptIsCancelled()
{
    OfflineModel model;
    QSignalSpy spy(&model, &GlobalModel::infoInvalidPassword);
    model.reportInvalidPassword(5);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 5);
}

QTEST_MAIN(TestCtrlOffline)
#include "tst_ctrl_offline.moc"
