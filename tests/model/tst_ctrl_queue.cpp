/*
 * Checks how the controller model hands commands to its sink one at a time and keeps the rest on a
 * waiting list. The tests issue requests, then play the device by feeding results back with
 * completeInFlight() or infoResult(), and compare what was pushed, what still waits and the
 * in-flight count. Opening a port raises a token that commands carry, which is how a late answer
 * from an earlier open is told apart. The last slots cover the transport switches, the singleton
 * and the dialog registry.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "values/EQPointModelValue.h"

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The sink's list is a history in push order: a finished command stays in it, so the expected
// lists below grow with each step.
std::vector<CommCmdTy> pushedTypes(CtrlTestModel& model)
{
    std::vector<CommCmdTy> types;
    for (const auto& cmd : model.sink().pushed)
        types.push_back(cmd->type());
    return types;
}

// Waiting commands, front first. The command in flight has already left this list, so it shows up
// in pushedTypes() and not here.
std::vector<CommCmdTy> pendingTypes(const GlobalModel& model)
{
    std::vector<CommCmdTy> types;
    for (const CommandQueueEntry& e : model.pendingCommands())
        types.push_back(e.cmd->type());
    return types;
}

} // namespace

// Qt Test runs these slots in the order they are declared. A slot creates the model it uses, so no
// queue, token or counter carries over to the next.
class CtrlQueueTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, so the command types are registered before
    // any QSignalSpy has to store them as signal arguments.
    void initTestCase() { registerCommMetaTypes(); }

    void controllerStartsClosedAndQueuesNothing();
    void openGoesOutAloneAndTheRestWaitsItsTurn();
    void lastResultLeavesTheSlotFree();
    void frontPlacementOvertakesWaitingCommands();
    void duplicateResultNeverDrivesTheCounterNegative();
    void staleResultIsLoggedAndChangesNothing();
    void staleBeginCommandIsLogged();
    void resultWhileClosedIsDroppedSilently();
    void closingEmptiesTheListAtTheNextPump();
    void secondOpenClosesTheOldContext();
    void transportSwitchesReachTheSink();
    void transportSwitchesReachTheCommandThread();
    void singletonFeedsTheEqPointSetting();
    void dialogRegistryKeepsEachDialogOnce();
    void closeAllDialogsSurvivesADialogClosingAnother();
};

void CtrlQueueTest::controllerStartsClosedAndQueuesNothing()
{
    CtrlTestModel model;
    QVERIFY(model.closed());
    model.fireQueryVersion(6);
    model.fireQueryResend(6);
    model.fireReOpenPort();
    // This one bypasses the fire methods and goes straight to the queue, so the closed check has
    // to hold there as well.
    model.queueCommand(std::make_shared<OnlineQueryVersionCommCmd>(6, 100, 0, 1000));
    QVERIFY(model.sink().pushed.empty());
    QVERIFY(model.pendingCommands().empty());
    QCOMPARE(model.inFlight(), 0);
}

void CtrlQueueTest::openGoesOutAloneAndTheRestWaitsItsTurn()
{
    CtrlTestModel model;
    // Leaves the open command in flight without a result, so the slot stays taken and later
    // requests must wait.
    model.openAndHold(6);
    // Commands whose results only report, so that no result queues a step of its own.
    model.fireIoTestSetLevel(11, 1, 5, 1);
    model.fireStartRecord(9, 0);
    model.fireMicDutStart(32);

    QCOMPARE(pushedTypes(model), std::vector<CommCmdTy>{CCT_OpenPort});
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(pendingTypes(model), (std::vector<CommCmdTy>{CCT_IoTestSetLevel, CCT_StartRecord, CCT_MicDutStart}));

    // Each result releases the slot for exactly the next command; the version
    // query the open starts waits behind what was queued before it.
    model.completeInFlight();
    QCOMPARE(pushedTypes(model), (std::vector<CommCmdTy>{CCT_OpenPort, CCT_IoTestSetLevel}));
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(pendingTypes(model), (std::vector<CommCmdTy>{CCT_StartRecord, CCT_MicDutStart, CCT_QueryVersion}));
    // Two results move the queue two steps: the first ends CCT_IoTestSetLevel and sends
    // CCT_StartRecord, the second ends that and sends CCT_MicDutStart. Only the version query is
    // then left waiting.
    model.completeInFlight();
    model.completeInFlight();
    QCOMPARE(pushedTypes(model), (std::vector<CommCmdTy>{CCT_OpenPort, CCT_IoTestSetLevel, CCT_StartRecord,
                                                        CCT_MicDutStart}));
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(pendingTypes(model), std::vector<CommCmdTy>{CCT_QueryVersion});
    model.completeInFlight();
    QCOMPARE(pushedTypes(model), (std::vector<CommCmdTy>{CCT_OpenPort, CCT_IoTestSetLevel, CCT_StartRecord,
                                                        CCT_MicDutStart, CCT_QueryVersion}));
    QCOMPARE(model.lastPushed()->channel(), 6);
    QVERIFY(model.pendingCommands().empty());
    QCOMPARE(model.inFlight(), 1);
}

void CtrlQueueTest::lastResultLeavesTheSlotFree()
{
    CtrlTestModel model;
    QVERIFY(model.openIdle(6));
    // Opening pushes commands of its own, so the checks count from this mark and not from zero.
    const size_t pushedBefore = model.sink().pushed.size();
    model.fireIoTestSetLevel(11, 1, 5, 1);
    model.fireStartRecord(9, 0);
    // Two requests but one push: the free slot takes the first at once and the second waits for
    // its result.
    QCOMPARE(model.sink().pushed.size(), pushedBefore + 1);
    QCOMPARE(model.inFlight(), 1);
    model.completeInFlight();
    QCOMPARE(model.sink().pushed.size(), pushedBefore + 2);
    QCOMPARE(model.lastPushed()->type(), CCT_StartRecord);
    model.completeInFlight();
    QCOMPARE(model.inFlight(), 0);
    QVERIFY(model.pendingCommands().empty());
    // The last result finds an empty list, so it frees the slot and sends nothing more.
    QCOMPARE(model.sink().pushed.size(), pushedBefore + 2);
}

void CtrlQueueTest::frontPlacementOvertakesWaitingCommands()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.fireQueryVersion(6);
    // The block is 64 bytes and this asks for 32 of them from offset 32. It is queued after the
    // version query yet has to stand ahead of it.
    model.fireWriteFileContent(6, 2, std::make_shared<QByteArray>(64, 'x'), 32, 32);
    QCOMPARE(pendingTypes(model), (std::vector<CommCmdTy>{CCT_WriteFileContent, CCT_QueryVersion}));
}

void CtrlQueueTest::duplicateResultNeverDrivesTheCounterNegative()
{
    CtrlTestModel model;
    QVERIFY(model.openIdle(6));
    // A command whose result queues nothing further.
    model.fireIoTestSetLevel(11, 1, 5, 1);
    const auto cmd = model.lastPushed();
    QCOMPARE(cmd->type(), CCT_IoTestSetLevel);
    model.infoResult(CCRT_IoTestSetLevel, cmd);
    // The same result again, with the count already at 0. If it fell to -1, the next push would
    // only bring it back to 0 and the slot would look free with a command still out.
    model.infoResult(CCRT_IoTestSetLevel, cmd);
    QCOMPARE(model.inFlight(), 0);
    // The pump still works from zero.
    model.fireQueryVersion(6);
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(model.lastPushed()->type(), CCT_QueryVersion);
}

void CtrlQueueTest::staleResultIsLoggedAndChangesNothing()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.completeInFlight();
    // The open's result has already sent a version query, so this second one waits and
    // lastPushed() still gives the first, which carries token 1.
    model.fireQueryVersion(6);
    const auto oldQuery = model.lastPushed();
    QCOMPARE(oldQuery->getToken(), 1);

    // Opening again without closing first raises the token to 2. The new open goes out at once
    // although the old query never got its result.
    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    model.fireQueryModeCount(6);
    const auto newOpen = model.lastPushed();
    QCOMPARE(newOpen->type(), CCT_OpenPort);
    QCOMPARE(newOpen->getToken(), 2);
    QCOMPARE(model.inFlight(), 1);

    QSignalSpy failed(&model, &GlobalModel::infoCommandFailed);
    QSignalSpy succeeded(&model, &GlobalModel::infoCommandSuccessed);
    // Qt Test fails the slot if this exact message does not appear, so the line is the check that
    // the stale result is logged. It has to come before the call that logs.
    QTest::ignoreMessage(QtDebugMsg, "m_commToken = 2  getToken() = 1");
    const size_t pushedBefore = model.sink().pushed.size();
    model.infoResult(CCRT_QueryVersion, oldQuery);
    // The late result does not release the new open's slot.
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(model.sink().pushed.size(), pushedBefore);
    // The version query left waiting under token 1 is gone too; only the request made after the
    // second open remains.
    QCOMPARE(pendingTypes(model), std::vector<CommCmdTy>{CCT_QueryModeCount});
    QCOMPARE(failed.count(), 0);
    QCOMPARE(succeeded.count(), 0);

    // The new open completes normally and the next command goes out.
    model.infoResult(CCRT_OpenPort, newOpen);
    QCOMPARE(model.lastPushed()->type(), CCT_QueryModeCount);
    QCOMPARE(model.inFlight(), 1);
}

void CtrlQueueTest::staleBeginCommandIsLogged()
{
    CtrlTestModel model;
    model.openAndHold(6);
    const auto first = model.lastPushed();
    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    QTest::ignoreMessage(QtDebugMsg, "m_commToken = 2  getToken() = 1");
    // A begin notice carries a token just as a result does, and an old one is logged in the same
    // form. The new open keeps its slot.
    model.infoBeginCommand(first->type(), first);
    QCOMPARE(model.inFlight(), 1);
}

void CtrlQueueTest::resultWhileClosedIsDroppedSilently()
{
    CtrlTestModel model;
    QVERIFY(model.openIdle(6));
    model.fireQueryVersion(6);
    const auto query = model.lastPushed();
    QSignalSpy closedSpy(&model, &GlobalModel::infoCurrentContextClosed);
    // The signal is emitted during the call, since the spy is read right after it without an event
    // loop running.
    model.closeContext();
    QCOMPARE(closedSpy.count(), 1);
    QVERIFY(model.closed());

    const size_t pushedBefore = model.sink().pushed.size();
    // The query was genuinely in flight when the context closed. Its answer must not set off any
    // follow-up command.
    model.infoResult(CCRT_QueryVersion, query);
    QCOMPARE(model.sink().pushed.size(), pushedBefore);
    model.fireQueryModeCount(6);
    QCOMPARE(model.sink().pushed.size(), pushedBefore);
    QVERIFY(model.pendingCommands().empty());
}

void CtrlQueueTest::closingEmptiesTheListAtTheNextPump()
{
    CtrlTestModel model;
    model.openAndHold(6);
    model.fireQueryVersion(6);
    model.fireQueryModeCount(6);
    model.closeContext();
    // The list is checked only after this pump. The held open never gets a result, yet the count
    // must be back at 0, and the two waiting queries are discarded, not sent: one push in total,
    // the open itself.
    model.pumpCommandQueue();
    QVERIFY(model.pendingCommands().empty());
    QCOMPARE(model.inFlight(), 0);
    QCOMPARE(model.sink().pushed.size(), size_t(1));
}

void CtrlQueueTest::secondOpenClosesTheOldContext()
{
    CtrlTestModel model;
    QSignalSpy closedSpy(&model, &GlobalModel::infoCurrentContextClosed);
    // No port yet: nothing to close.
    model.openAndHold(6);
    QCOMPARE(closedSpy.count(), 0);
    // A null entry is enough here, because the test only needs a list that is not empty to see the
    // second open clear it.
    model.m_modes[6].push_back(std::shared_ptr<ModeContext>());
    model.fireQueryVersion(6);

    model.openPort(6, QStringLiteral("/dev/ttyTEST1"), 115200);
    QCOMPARE(closedSpy.count(), 1);
    QVERIFY(!model.closed());
    QVERIFY(model.modes(6).empty());
    // The old queue is gone; the new open is the one command in flight.
    QVERIFY(model.pendingCommands().empty());
    QCOMPARE(model.inFlight(), 1);
    QCOMPARE(model.lastPushed()->type(), CCT_OpenPort);
    // The cast relies on the type check in the line above: a failed QCOMPARE returns from the slot
    // before this is reached.
    QCOMPARE(static_cast<OpenPortCommCmd&>(*model.lastPushed()).portName(), QStringLiteral("/dev/ttyTEST1"));
    QCOMPARE(model.lastPushed()->timeoutMs(), 30000);
    QCOMPARE(model.commToken(), 2);
}

void CtrlQueueTest::transportSwitchesReachTheSink()
{
    CtrlTestModel model;
    model.setBluetoothSerial(true);
    model.setProxyMode(true);
    QVERIFY(model.sink().bluetooth);
    QVERIFY(model.sink().proxy);
    QVERIFY(!model.sink().async);
    QVERIFY(model.isBluetoothSerial());
    QVERIFY(model.isProxyMode());
    QVERIFY(!model.isAsyncSerial());
    // Switching off must work as well as switching on, so the flag follows the argument and does
    // not latch.
    model.setBluetoothSerial(false);
    QVERIFY(!model.isBluetoothSerial());
}

void CtrlQueueTest::transportSwitchesReachTheCommandThread()
{
    // The production controller: its switches are the command thread's flags.
    GlobalModel model;
    QVERIFY(!model.isAsyncSerial());
    model.setAsyncSerial(true);
    QVERIFY(model.isAsyncSerial());
    // The command thread lets Bluetooth replace asynchronous.
    model.setBluetoothSerial(true);
    QVERIFY(model.isBluetoothSerial());
    QVERIFY(!model.isAsyncSerial());
    model.setProxyMode(true);
    QVERIFY(model.isProxyMode());
}

void CtrlQueueTest::singletonFeedsTheEqPointSetting()
{
    // Earlier slots built models on the stack, among them a plain GlobalModel. None of them may
    // still be registered as the instance.
    QVERIFY(!GlobalModel::instance());
    GlobalModel::initGlobalModel();
    GlobalModel* model = GlobalModel::instance();
    QVERIFY(model);
    // A second call must keep the existing object, so pointers that callers already hold stay
    // valid.
    GlobalModel::initGlobalModel();
    QCOMPARE(GlobalModel::instance(), model);
    QVERIFY(model->closed());
    QVERIFY(!EQPointModelValue::saveDisabledPointData());
    model->setSaveDisabledEQPoints(true);
    QVERIFY(EQPointModelValue::saveDisabledPointData());
    // The process keeps its instance; a test stops its threads.
    delete model;
    QVERIFY(!GlobalModel::instance());
    // Once the instance is gone the setting reads false again, even though it was set to true
    // above.
    QVERIFY(!EQPointModelValue::saveDisabledPointData());
}

void CtrlQueueTest::dialogRegistryKeepsEachDialogOnce()
{
    CtrlTestModel model;
    QDialog a;
    QDialog b;
    model.registerDialog(&a);
    model.registerDialog(&a);
    model.registerDialog(&b);
    // Registered and then removed, so closeAllDialogs() must leave this dialog alone while it
    // still exists.
    model.unregisterDialog(&b);
    QSignalSpy acceptedA(&a, &QDialog::accepted);
    QSignalSpy acceptedB(&b, &QDialog::accepted);
    model.closeAllDialogs();
    QCOMPARE(acceptedA.count(), 1);
    QCOMPARE(acceptedB.count(), 0);
    // QDialog emits accepted each time accept() is called, so the unchanged count shows that the
    // second round no longer reaches the dialog.
    model.closeAllDialogs();
    QCOMPARE(acceptedA.count(), 1);
}

void CtrlQueueTest::closeAllDialogsSurvivesADialogClosingAnother()
{
    CtrlTestModel model;
    // Both dialogs are on the heap because the handler below deletes the second one; a stack
    // object would be destroyed twice.
    auto* first = new QDialog;
    auto* second = new QDialog;
    model.registerDialog(first);
    model.registerDialog(second);
    // Accepting the first takes the second away, as a parent dialog would.
    connect(first, &QDialog::accepted, &model, [&model, second] {
        model.unregisterDialog(second);
        delete second;
    });
    QSignalSpy acceptedFirst(first, &QDialog::accepted);
    model.closeAllDialogs();
    QCOMPARE(acceptedFirst.count(), 1);
    delete first;
}

// QDialog needs a QApplication, which QTEST_MAIN creates when the widgets module is in use. The
// include after it brings in moc's code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(CtrlQueueTest)
#include "tst_ctrl_queue.moc"
