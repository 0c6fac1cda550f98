// A link that fails during the initial query: it must back off and end the query with
// one clear message, leaving the tool idle, instead of asking again and again. Runs
// the real controller and command thread against the simulated device; what the test
// bounds is counted (commands run, messages), not timed.
#include "comm/CommMetaTypes.h"
#include "comm/CommTiming.h"
#include "comm/ThreadedTransports.h"
#include "devsim/SimulatedDevice.h"
#include "model/GlobalModel.h"
#include "support/LifecycleSignalLog.h"
#include "support/TransportRig.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QAtomicInt>
#include <QtTest>

namespace {

// Every command the synchronous link runs writes this debug line first.
QAtomicInt g_syncCommands;
// Kept at file level because a message handler is a plain function without an object. It is also
// what cleanupTestCase() puts back.
QtMessageHandler g_previousHandler = nullptr;

// Qt calls the handler on the thread that logs, here also the command thread, which is why the
// counter is atomic. The prefix must match the text which that thread writes; without a match the
// counter stays at 0.
void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (msg.startsWith(QLatin1String("handleCommand: i =")))
        g_syncCommands.fetchAndAddRelaxed(1);
    // The pointer is stored only after the handler has been installed, so a message arriving in
    // between still finds it null.
    if (g_previousHandler)
        g_previousHandler(type, context, msg);
}

// For messages whose tail, such as the port or the reason, does not matter to the check.
int countStartingWith(const QStringList& entries, const QString& prefix)
{
    int n = 0;
    for (const QString& e : entries)
        n += e.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class TestRobustLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Undoes init() after each test, also after a failed one.
    void cleanup() { setEffectPanelBuilder(nullptr); }

    void linkVanishingDuringTheQueryLeavesTheToolIdle();
    void noAnswerOnThePortSaysSo_data();
    void noAnswerOnThePortSaysSo();
    void aGoodAnswerEndsTheRunOfFailures();
    void bluetoothDeviceAnswersAfterAnotherLinkKind_data();
    void bluetoothDeviceAnswersAfterAnotherLinkKind();

private:
    CommTiming m_savedTiming;
};

void TestRobustLink::initTestCase()
{
    // Signals queued from one thread to another can only carry types known to the meta-object
    // system, so this comes before any port is opened.
    registerCommMetaTypes();
    // Saved before the short timing replaces it, since the setting is shared by the whole process
    // and cleanupTestCase() restores it.
    m_savedTiming = CommTiming::current();
    CommTiming::setCurrent(transportrig::shortTiming());
    registerThreadedTransports(nullptr);
    g_previousHandler = qInstallMessageHandler(countingHandler);
}

void TestRobustLink::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    CommTiming::setCurrent(m_savedTiming);
}

// Gives a group no more than one integer value of 0 with id 1, so the tests need no real effect
// panels. Set anew for each test because cleanup() removes it.
void TestRobustLink::init()
{
    setEffectPanelBuilder([](int, ValueRegistry* registry, const std::vector<int>& groupIds) {
        for (int id : groupIds)
            createIntValue(registry, 0)->appendTo(createValueGroup(registry, id), 1)->setId(1);
    });
}

void TestRobustLink::linkVanishingDuringTheQueryLeavesTheToolIdle()
{
    // The chosen device must have enough to report that the query is still running when its fourth
    // request arrives; otherwise the unplugging would come too late.
    devsim::SimulatedDevice dev(devsim::Transport::Sync, QStringLiteral("many-groups"));
    QVERIFY(dev.start());
    const QString port = dev.portPath();
    GlobalModel model;
    LifecycleSignalLog log(&model);
    model.openPort(6, port, 115200);
    // In the middle of the query the cable goes.
    QTRY_VERIFY_WITH_TIMEOUT(dev.requests().size() >= 4, 10000);
    QVERIFY(dev.unplug());
    // Both marks are taken after the unplugging, so the limits below count only what the lost link
    // causes and not the successful part of the query.
    const int commandsAtUnplug = g_syncCommands.loadAcquire();
    const int entriesAtUnplug = log.entries.size();

    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoDeviceNotAnswering(6,the device does not answer on port "
                                                       "%1 with the Default link)")
                                            .arg(port)),
                              1, 15000);
    const int commandsAtGiveUp = g_syncCommands.loadAcquire() - commandsAtUnplug;
    const QStringList afterUnplug = log.entries.mid(entriesAtUnplug);
    // The step in flight, then three retries, each later than the one before.
    QVERIFY2(commandsAtGiveUp <= 5, qPrintable(QString::number(commandsAtGiveUp)));
    // The limit holds for all entries since the unplugging, including the final messages
    // themselves. On failure the entries are printed.
    QVERIFY2(afterUnplug.size() <= 8, qPrintable(afterUnplug.join(" | ")));
    // The same sentence reaches the log in two ways, as the signal awaited above and as an entry
    // starting with "F:", and each may appear only once.
    QCOMPARE(log.count(QStringLiteral("F:the device does not answer on port %1 with the Default link").arg(port)), 1);
    QCOMPARE(countStartingWith(log.entries, QStringLiteral("infoInitialSyncFinished")), 0);

    // Idle from now on: nothing queued, nothing in flight, nothing run, nothing said.
    const int commandsIdle = g_syncCommands.loadAcquire();
    const int entriesIdle = log.entries.size();
    // A retry still scheduled would run or report something during this wait and so change one of
    // the two counts.
    QTest::qWait(800);
    QCOMPARE(g_syncCommands.loadAcquire(), commandsIdle);
    QCOMPARE(log.entries.size(), entriesIdle);
    QVERIFY(model.pendingCommands().empty());
    QCOMPARE(model.inFlight(), 0);

    // A new open with the device back starts afresh.
    QVERIFY(dev.replug());
    // Cleared so that the counts of 1 and 0 below speak of the second open alone; the message of
    // the first one would otherwise still be found.
    log.clear();
    // The path is asked for again, so the test does not depend on the device returning under the
    // old one.
    model.openPort(6, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoInitialSyncFinished(6)")), 1, 30000);
    QCOMPARE(countStartingWith(log.entries, QStringLiteral("infoDeviceNotAnswering")), 0);
}

// The transports are stored as int, which spares registering the enums for the test table. Only
// the rows where both ends speak the same kind of link need a silent device; in the others the
// mismatch alone must lead to the message. The last column is the word the message uses for the
// link.
void TestRobustLink::noAnswerOnThePortSaysSo_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("link");
    using T = devsim::Transport;
    using C = CommThread::Transport;
    QTest::newRow("nothing answers on the port") << int(T::Sync) << int(C::Sync) << true << "Default";
    QTest::newRow("asynchronous device, Default link") << int(T::Async) << int(C::Sync) << false << "Default";
    QTest::newRow("synchronous device, Bluetooth link") << int(T::Sync) << int(C::Bluetooth) << false << "Bluetooth";
    QTest::newRow("synchronous device, Async link") << int(T::Sync) << int(C::Async) << false << "Async";
    QTest::newRow("proxy, nothing answers") << int(T::Proxy) << int(C::Proxy) << true << "proxy";
}

void TestRobustLink::noAnswerOnThePortSaysSo()
{
    QFETCH(int, device);
    QFETCH(int, tool);
    QFETCH(bool, silent);
    QFETCH(QString, link);
    devsim::SimulatedDevice dev{devsim::Transport(device)};
    QVERIFY(dev.start());
    if (silent)
        dev.injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1));
    GlobalModel model;
    const auto transport = CommThread::Transport(tool);
    // All three switches are set from the one transport, before the port is opened. For Sync all
    // of them are false, which is the link that the messages call Default.
    model.setProxyMode(transport == CommThread::Transport::Proxy);
    model.setBluetoothSerial(transport == CommThread::Transport::Bluetooth);
    model.setAsyncSerial(transport == CommThread::Transport::Async);
    LifecycleSignalLog log(&model);
    model.openPort(6, dev.endpoint(), 115200);

    // Passing both texts to one arg() call replaces them in a single pass, so a percent sign
    // inside the endpoint cannot be taken for the second marker.
    const QString text = QStringLiteral("the device does not answer on port %1 with the %2 link").arg(dev.endpoint(), link);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoDeviceNotAnswering(6,%1)").arg(text)), 1, 20000);
    QCOMPARE(log.count("F:" + text), 1);
    // At most the first version query and three retries reached the device.
    QVERIFY(countStartingWith(log.entries, QStringLiteral("F:failed to query version")) <= 4);

    const int entries = log.entries.size();
    // Counted on the device's side as well, so a request that the tool sends without logging it is
    // noticed too.
    const int requests = dev.requests().size();
    QTest::qWait(800);
    QCOMPARE(log.entries.size(), entries);
    QCOMPARE(dev.requests().size(), requests);
    QVERIFY(model.pendingCommands().empty());
}

void TestRobustLink::aGoodAnswerEndsTheRunOfFailures()
{
    // Three failed answers in a row, each followed by a good one: never given up.
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    QVERIFY(dev.start());
    // That makes nine failures in one query, far more than the three retries allowed in a row. The
    // query can finish only if a good answer sets the count of failures back: 3, then 0, then 3
    // again.
    for (quint32 word : {5u, 260u, 256u})
        dev.injectFault(devsim::DeviceFault::answer("NO", 3).forWord(word));
    GlobalModel model;
    LifecycleSignalLog log(&model);
    model.openPort(6, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoInitialSyncFinished(6)")), 1, 30000);
    // Exactly three, so the fourth attempt got its answer: a run may use up all its retries and
    // still succeed.
    QCOMPARE(log.count(QStringLiteral("F:failed to query version")), 3);
    QCOMPARE(log.count(QStringLiteral("F:failed to query eq group count, retry")), 3);
    QCOMPARE(countStartingWith(log.entries, QStringLiteral("infoDeviceNotAnswering")), 0);
}

void TestRobustLink::bluetoothDeviceAnswersAfterAnotherLinkKind_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("link");
    using C = CommThread::Transport;
    QTest::newRow("Default link first") << int(C::Sync) << "Default";
    QTest::newRow("Async link first") << int(C::Async) << "Async";
}

void TestRobustLink::bluetoothDeviceAnswersAfterAnotherLinkKind()
{
    QFETCH(int, tool);
    QFETCH(QString, link);
    // The device speaks Bluetooth in both rows; only the link that the tool tries first differs.
    devsim::SimulatedDevice dev(devsim::Transport::Bluetooth);
    QVERIFY(dev.start());
    GlobalModel model;
    // Sets both switches each time, so going from Async to Bluetooth also turns Async off. The
    // proxy switch is left alone.
    const auto setLink = [&model](CommThread::Transport transport) {
        model.setBluetoothSerial(transport == CommThread::Transport::Bluetooth);
        model.setAsyncSerial(transport == CommThread::Transport::Async);
    };
    setLink(CommThread::Transport(tool));
    LifecycleSignalLog log(&model);
    model.openPort(6, dev.endpoint(), 115200);
    const QString text = QStringLiteral("the device does not answer on port %1 with the %2 link").arg(dev.endpoint(), link);
    // The first open has to have given up before the link kind is changed, so that the second one
    // starts after a complete failure.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoDeviceNotAnswering(6,%1)").arg(text)), 1, 20000);

    // The same port with the right link kind: the device answers and the query completes.
    model.closeContext();
    // Switched while the port is closed and on the same model, so anything the failed open left
    // behind would show in the second query.
    setLink(CommThread::Transport::Bluetooth);
    log.clear();
    model.openPort(6, dev.endpoint(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("infoInitialSyncFinished(6)")), 1, 30000);
    QCOMPARE(countStartingWith(log.entries, QStringLiteral("infoDeviceNotAnswering")), 0);
    model.closeContext();
}

QTEST_MAIN(TestRobustLink)
#include "tst_robust_link.moc"
