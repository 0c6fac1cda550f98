#include "comm/CommThread.h"
#include "comm/SerialThread.h"
#include "model/GlobalModel.h"

#include <QtTest>

namespace {

// The production controller, with its two threads open to the test.
class ThreadedModel : public GlobalModel
{
public:
    using GlobalModel::m_commThread;
    using GlobalModel::m_serialThread;
};

} // namespace

class CtrlShutdownTest : public QObject
{
    Q_OBJECT
private slots:
    void stopThreadsEndsBothThreadsAndQueuesNothingMore()
    {
        ThreadedModel model;
        QVERIFY(model.m_commThread->isRunning());
        model.startUpdateSerialInfo();
        QTRY_VERIFY_WITH_TIMEOUT(model.m_serialThread->isRunning() || model.m_serialThread->isFinished(), 2000);

        // An open context, so that the drop below is the shutdown's doing.
        model.openPort(6, QStringLiteral("/nonexistent/sonark-port"), 115200);
        QVERIFY(!model.closed());

        model.stopThreads();
        QVERIFY(model.m_commThread->isFinished());
        QVERIFY(model.m_serialThread->isFinished() || !model.m_serialThread->isRunning());
        QVERIFY(model.closed());

        // A request after shutdown is dropped, not handed to a stopped thread.
        model.fireQueryVersion(6);
        QVERIFY(model.pendingCommands().empty());
        QCOMPARE(model.inFlight(), 0);
    }
};

QTEST_GUILESS_MAIN(CtrlShutdownTest)
#include "tst_ctrl_shutdown.moc"
