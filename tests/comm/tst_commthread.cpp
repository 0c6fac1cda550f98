// The command thread driving the real synchronous link against the simulated
// device on a pseudo-terminal, and selecting threaded transports through its
// factory (stand-ins here that record what the thread asks of them).
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommThread.h"
#include "comm/CommTransport.h"
#include "devsim/SimulatedDevice.h"

#include <QLoggingCategory>
#include <QFileInfo>
#include <QMutex>
#include <QSerialPort>
#include <QtTest>

#include <functional>
#include <memory>

using devsim::DeviceFault;
using Fault = devsim::DeviceFault::Kind;
using Transport = CommThread::Transport;
using FlagStep = std::function<void(CommThread&)>;
using FlagSteps = QVector<FlagStep>;
// QTest data tables store column values by meta type, so both types used in flagPrecedence_data()
// are declared here for addColumn and QFETCH.
Q_DECLARE_METATYPE(FlagSteps)
Q_DECLARE_METATYPE(CommThread::Transport)

namespace {

constexpr int kChannel = 6;
constexpr int kToken = 3;
constexpr int kTimeoutMs = 300;

// What the thread asked of the stand-in transports, in order, across threads.
class TransportLog
{
public:
    // Called from the command thread while a test may be reading, so the append is made under the
    // lock.
    void add(const QString& event)
    {
        QMutexLocker locker(&m_mutex);
        m_events.append(event);
    }
    // Returns a copy taken under the lock, so a test can compare the list while the thread goes on
    // logging.
    QStringList events() const
    {
        QMutexLocker locker(&m_mutex);
        return m_events;
    }

private:
    // Mutable so that the const events() can lock it.
    mutable QMutex m_mutex;
    QStringList m_events;
};

// A threaded transport as the command thread sees it. When asked to, its open
// really opens the device (on the command thread), so two users of one device
// show up as a locking error.
class FakeTransport : public CommTransport
{
public:
    // The log pointer has been moved into m_log by the time the body runs, so the body must go
    // through the member; the parameter is empty by then.
    FakeTransport(Transport kind, std::shared_ptr<TransportLog> log, bool openDevice)
        : m_name(CommThread::transportName(kind))
        , m_log(std::move(log))
        , m_openDevice(openDevice)
    {
        m_log->add("make " + m_name);
    }
    // Without openDevice the port name is ignored and the open succeeds, which is why made-up
    // names such as "bt-port" work. With it, the result is that of a real QSerialPort open. The
    // call is logged first, so a failed open leaves an entry too.
    CommCmdResultTy open(const QString& portName, int baudRate) override
    {
        m_log->add(QString("open %1 %2").arg(m_name).arg(baudRate));
        if (!m_openDevice)
            return CCRT_OpenPort;
        m_port = std::make_unique<QSerialPort>();
        m_port->setPortName(portName);
        m_port->setBaudRate(baudRate);
        return m_port->open(QIODevice::ReadWrite) ? CCRT_OpenPort : CCRT_OpenPortFailed;
    }
    CommCmdResultTy reopen() override
    {
        m_log->add("reopen " + m_name);
        return CCRT_ReOpenPort;
    }
    CommCmdResultTy send(CommCmd& command) override
    {
        m_log->add(QString("send %1 %2").arg(m_name).arg(int(command.type())));
        return CCRT_Timeout;
    }
    // Destroying the QSerialPort closes it and frees the device for the next link. When no device
    // was opened the pointer is null and the reset does nothing.
    void stop() override
    {
        m_log->add("stop " + m_name);
        m_port.reset();
    }

private:
    QString m_name;
    // Shared with the test, so the entries can still be read after the thread and its transport
    // are gone.
    std::shared_ptr<TransportLog> m_log;
    bool m_openDevice;
    std::unique_ptr<QSerialPort> m_port;
};

CommThread::TransportFactory fakeFactory(std::shared_ptr<TransportLog> log, bool openDevice = false)
{
    return [log, openDevice](Transport kind, CommThread*) {
        return std::make_unique<FakeTransport>(kind, log, openDevice);
    };
}

// The result is kept as an int so that it compares directly with the QList<int> expectations. The
// command pointer is kept to check that a result belongs to the very object that was pushed.
struct Outcome
{
    int result;
    std::shared_ptr<CommCmd> command;
};

// Collects the thread's signals on the test thread.
class Recorder : public QObject
{
public:
    // The connections are queued with this object as context, so the lambdas run on the test
    // thread, and only while its event loop turns, as in QTRY_COMPARE or qWait. That is why the
    // lists need no lock. Create the recorder before pushing commands, or early signals are
    // missed.
    explicit Recorder(CommThread* thread)
    {
        connect(thread, &CommThread::infoBeginCommand, this,
                [this](CommCmdTy, std::shared_ptr<CommCmd> command) { begun.append(command); },
                Qt::QueuedConnection);
        connect(thread, &CommThread::infoResult, this,
                [this](CommCmdResultTy result, std::shared_ptr<CommCmd> command) {
                    outcomes.append({int(result), command});
                },
                Qt::QueuedConnection);
    }
    // Drops the command pointers and keeps the order of arrival, so one comparison checks count,
    // order and values together.
    QList<int> results() const
    {
        QList<int> out;
        for (const Outcome& o : outcomes)
            out.append(o.result);
        return out;
    }
    // An entry here without a matching outcome means that the command is in progress; tests wait
    // for that before they queue more behind it.
    QList<std::shared_ptr<CommCmd>> begun;
    QList<Outcome> outcomes;
};

std::shared_ptr<CommCmd> openPort(const QString& port, int baudRate = 115200)
{
    return std::make_shared<OpenPortCommCmd>(kChannel, port, baudRate, kToken, 30000);
}

// Carries neither a port nor a baud rate, so the thread has to use those of its last open.
std::shared_ptr<CommCmd> reopenPort()
{
    return std::make_shared<ReOpenPortCommCmd>(-1, kToken, 0);
}

// Keeps the command thread busy for sleepMs without sending anything to a transport; tests use it
// to hold the queue back while they fill it.
std::shared_ptr<CommCmd> noop(int sleepMs)
{
    return std::make_shared<NoopCommCmd>(kChannel, 0, kToken, sleepMs);
}

std::shared_ptr<CommCmd> changeMode(int mode)
{
    return std::make_shared<OnlineChangeModeCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> version()
{
    return std::make_shared<OnlineQueryVersionCommCmd>(kChannel, 0, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> modeCount()
{
    return std::make_shared<OnlineQueryModeCountCommCmd>(kChannel, 0, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> modeName(int mode)
{
    return std::make_shared<OnlineQueryModeNameCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
}

} // namespace

// A test typically creates a thread and a recorder, starts the thread, pushes commands and waits
// for the number of results. The thread is local to the test function, so it is joined before
// cleanup() destroys the device it may still have open.
class TestCommThread : public QObject
{
    Q_OBJECT
private:
    // Null in the tests that need no device; set by startDevice() and released after each test.
    std::unique_ptr<devsim::SimulatedDevice> m_device;

    // Returns a bool instead of using QVERIFY, which would leave only this helper and let the test
    // run on. Callers wrap the call in QVERIFY themselves.
    bool startDevice()
    {
        m_device = std::make_unique<devsim::SimulatedDevice>(devsim::Transport::Sync);
        QString error;
        if (!m_device->start(&error)) {
            qWarning() << "device:" << error;
            return false;
        }
        return true;
    }

private slots:
    // Silences only the debug output of the default category; the warning from startDevice() still
    // shows.
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // QTest runs this after each test function and data row, failed ones included, so no injected
    // fault or device state carries over.
    void cleanup() { m_device.reset(); }

    void flagPrecedence_data()
    {
        QTest::addColumn<FlagSteps>("steps");
        QTest::addColumn<Transport>("expected");
        const FlagStep bt = [](CommThread& t) { t.setBluetoothSerial(true); };
        const FlagStep noBt = [](CommThread& t) { t.setBluetoothSerial(false); };
        const FlagStep async = [](CommThread& t) { t.setAsyncSerial(true); };
        const FlagStep noAsync = [](CommThread& t) { t.setAsyncSerial(false); };
        const FlagStep proxy = [](CommThread& t) { t.setProxyMode(true); };
        const FlagStep noProxy = [](CommThread& t) { t.setProxyMode(false); };
        QTest::newRow("no-flag") << FlagSteps{} << Transport::Sync;
        QTest::newRow("bluetooth") << FlagSteps{bt} << Transport::Bluetooth;
        QTest::newRow("async") << FlagSteps{async} << Transport::Async;
        QTest::newRow("proxy") << FlagSteps{proxy} << Transport::Proxy;
        // Bluetooth leaves the proxy flag set and takes precedence over it. The row that switches
        // Bluetooth off again shows this: it ends on Proxy, not Sync.
        QTest::newRow("proxy-then-bluetooth-both-set") << FlagSteps{proxy, bt} << Transport::Bluetooth;
        QTest::newRow("proxy-then-async-both-set") << FlagSteps{proxy, async} << Transport::Async;
        // Bluetooth would win if both flags were set, so ending on Proxy shows that
        // setProxyMode(true) cleared the Bluetooth flag.
        QTest::newRow("bluetooth-then-proxy-clears") << FlagSteps{bt, proxy} << Transport::Proxy;
        // Together with the next row this shows that Bluetooth and async clear each other: a fixed
        // precedence between two set flags could satisfy only one of the two orders.
        QTest::newRow("bluetooth-then-async-clears") << FlagSteps{bt, async} << Transport::Async;
        QTest::newRow("async-then-bluetooth-clears") << FlagSteps{async, bt} << Transport::Bluetooth;
        QTest::newRow("proxy-bluetooth-then-bluetooth-off") << FlagSteps{proxy, bt, noBt} << Transport::Proxy;
        QTest::newRow("async-off-again") << FlagSteps{async, noAsync} << Transport::Sync;
        // The Bluetooth flag was dropped when proxy mode came on and does not come back when it
        // goes off, so the thread's own link is selected.
        QTest::newRow("proxy-off-clears-all") << FlagSteps{bt, proxy, noProxy} << Transport::Sync;
    }
    void flagPrecedence()
    {
        QFETCH(FlagSteps, steps);
        QFETCH(Transport, expected);
        auto log = std::make_shared<TransportLog>();
        CommThread thread;
        thread.setTransportFactory(fakeFactory(log));
        for (const FlagStep& step : steps)
            step(thread);
        QCOMPARE(thread.selectedTransport(), expected);

        // The open makes exactly that transport (or none for the own link).
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(openPort("/nonexistent/sonark-port"));
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        // The own link does not go through the factory, so the log has to stay empty.
        if (expected == Transport::Sync) {
            QCOMPARE(recorder.outcomes.at(0).result, int(CCRT_OpenPortFailed));
            QVERIFY(log->events().isEmpty());
        } else {
            const QString name = CommThread::transportName(expected);
            QCOMPARE(recorder.outcomes.at(0).result, int(CCRT_OpenPort));
            QCOMPARE(log->events(), QStringList({"make " + name, "open " + name + " 115200"}));
        }
    }

    void deviceSeesTheBaudRate_data()
    {
        // Mixes common rates with ones that have no termios constant, such as 100000 and 1382400,
        // which need a custom rate setting.
        QTest::addColumn<int>("baudRate");
        for (int rate : {9600, 100000, 115200, 1000000, 1382400, 2764800})
            QTest::newRow(qPrintable(QString::number(rate))) << rate;
    }
    void deviceSeesTheBaudRate()
    {
        QFETCH(int, baudRate);
        QVERIFY(startDevice());
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(openPort(m_device->portPath(), baudRate));
        // The answered query shows that the device has served a request over the link before its
        // baud rate is read.
        thread.pushCommand(version());
        QTRY_COMPARE(recorder.outcomes.size(), 2);
        QCOMPARE(recorder.results(), QList<int>({CCRT_OpenPort, CCRT_QueryVersion}));
        QCOMPARE(m_device->baudRate(), baudRate);
    }

    void exactlyOneResultPerCommandInOrder()
    {
        QVERIFY(startDevice());
        // The three faults hit the first changeMode, the version query and the mode count query
        // below. Each is used up by one request: the changeMode at the end of the list is expected
        // to succeed.
        m_device->injectFault(DeviceFault::make(Fault::NoReply).forWord(14));
        m_device->injectFault(DeviceFault::make(Fault::AnswerEr).forWord(5));
        m_device->injectFault(DeviceFault::make(Fault::BadChecksum).forWord(0x100));
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        // Before any open the own port is not open. (An open would discard it if still queued.)
        const auto early = version();
        // Pushed and waited for on its own, because the open that follows would otherwise throw it
        // away without a result.
        thread.pushCommand(early);
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        // Includes the command already sent, so that index i means the same command here, in the
        // expected results and in the recorder.
        const QList<std::shared_ptr<CommCmd>> commands = {
            early,
            openPort(m_device->portPath()),
            changeMode(1),                   // lost
            version(),                       // "ER"
            modeCount(),                     // bad CRC
            modeName(0),
            noop(20),
            reopenPort(),
            changeMode(1),
        };
        for (const auto& c : commands.mid(1))
            thread.pushCommand(c);
        // A lost reply on the own link ends as the command's own failure code, not as
        // CCRT_Timeout. The mode name query right after the three faults succeeds, so a failed
        // exchange must not upset the next one.
        const QList<int> expected = {CCRT_PortNotOpen,     CCRT_OpenPort,  CCRT_ChangeModeFailed,
                                     CCRT_UnknownCommand,  CCRT_InvalidReplyChecksum,
                                     CCRT_QueryModeName,   CCRT_Noop,      CCRT_ReOpenPort,
                                     CCRT_ChangeMode};
        QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes.size(), commands.size(), 10000);
        // The wait above ends as soon as nine results are in; this pause gives a surplus one time
        // to arrive and break the comparison.
        QTest::qWait(100);
        QCOMPARE(recorder.results(), expected);
        QCOMPARE(recorder.begun.size(), commands.size());
        for (int i = 0; i < commands.size(); ++i) {
            // Compares pointers, so the signal has to carry the pushed object itself and not an
            // equal copy.
            QCOMPARE(recorder.outcomes.at(i).command, commands.at(i));
            QCOMPARE(recorder.begun.at(i), commands.at(i));
        }
    }

    void openDiscardsCommandsStillQueued()
    {
        QVERIFY(startDevice());
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        const auto blocker = noop(300);
        thread.pushCommand(blocker);
        // The blocker must have left the queue before the open is pushed, or it would be discarded
        // with the rest. Its 300 ms then leave time to queue the five commands and the open.
        QTRY_COMPARE(recorder.begun.size(), 1);
        for (int i = 0; i < 5; ++i)
            thread.pushCommand(changeMode(1));
        const auto open = openPort(m_device->portPath());
        thread.pushCommand(open);
        // Queued behind the open, so it is kept; only what was waiting ahead of the open is
        // dropped.
        const auto after = modeName(0);
        thread.pushCommand(after);
        QTRY_COMPARE(recorder.outcomes.size(), 3);
        QTest::qWait(100);
        // The discarded commands get no result at all, not even a failure, and the count of begun
        // commands below shows that they were never started.
        QCOMPARE(recorder.results(), QList<int>({CCRT_Noop, CCRT_OpenPort, CCRT_QueryModeName}));
        QCOMPARE(recorder.outcomes.at(1).command, open);
        QCOMPARE(recorder.begun.size(), 3);
        // None of the five reached the device.
        const auto requests = m_device->requests();
        QCOMPARE(requests.size(), 1);
        // Read as a little-endian word these bytes are 0x101, the mode name request. It is the
        // only request, so the open itself sent none either.
        QCOMPARE(requests.at(0).payload.left(4), QByteArray::fromHex("01010000"));
    }

    void reopenAfterReplug()
    {
        QVERIFY(startDevice());
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        // The reopen has no path of its own, so the open must use one under which the device can
        // be found again after the replug.
        const QString stablePath = m_device->stablePortPath();
        // Differs from the helper's default of 115200, so a reopen that lost the rate would show
        // in the check at the end.
        thread.pushCommand(openPort(stablePath, 921600));
        thread.pushCommand(changeMode(1));
        QTRY_COMPARE(recorder.outcomes.size(), 2);

        QVERIFY(m_device->unplug());
        thread.pushCommand(changeMode(0)); // the write fails
        QTRY_COMPARE(recorder.outcomes.size(), 3);

        QString error;
        QVERIFY2(m_device->replug(&error), qPrintable(error));
        // The failed write does not make the thread reconnect by itself; the explicit reopen comes
        // before the next command.
        thread.pushCommand(reopenPort());
        thread.pushCommand(changeMode(0));
        QTRY_COMPARE(recorder.outcomes.size(), 5);
        QCOMPARE(recorder.results(), QList<int>({CCRT_OpenPort, CCRT_ChangeMode, CCRT_ChangeModeFailed,
                                                 CCRT_ReOpenPort, CCRT_ChangeMode}));
        QCOMPARE(m_device->baudRate(), 921600);
        QCOMPARE(m_device->channelState(kChannel).currentMode, quint32(0));
    }

    void reopenFailsWhileTheDeviceIsGone()
    {
        QVERIFY(startDevice());
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(openPort(m_device->stablePortPath()));
        // The open has to be finished before the device is destroyed, or it would fail itself and
        // the reopen would have nothing to go back to.
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        m_device.reset(); // the device and its port path are gone
        thread.pushCommand(changeMode(1));
        thread.pushCommand(reopenPort());
        QTRY_COMPARE(recorder.outcomes.size(), 3);
        QCOMPARE(recorder.results(), QList<int>({CCRT_OpenPort, CCRT_ChangeModeFailed, CCRT_ReOpenPortFailed}));
    }

    // With no earlier open there is no port to return to, and the command must still end with a
    // result.
    void reopenWithoutAnOpenFails()
    {
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(reopenPort());
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        QCOMPARE(recorder.results(), QList<int>({CCRT_ReOpenPortFailed}));
    }

    void transportIsLatchedAtTheOpen()
    {
        auto log = std::make_shared<TransportLog>();
        CommThread thread;
        thread.setTransportFactory(fakeFactory(log));
        Recorder recorder(&thread);
        thread.start();
        // Set after the thread has started but before the open is pushed; the flag is read when
        // the open is handled.
        thread.setBluetoothSerial(true);
        thread.pushCommand(openPort("bt-port"));
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        // Flags changed without a new open: the Bluetooth transport stays in use.
        thread.setAsyncSerial(true);
        thread.pushCommand(changeMode(1));
        thread.pushCommand(reopenPort());
        thread.pushCommand(noop(0));
        thread.setAsyncSerial(false);
        thread.pushCommand(version());
        QTRY_COMPARE(recorder.outcomes.size(), 5);
        QCOMPARE(recorder.results(),
                 QList<int>({CCRT_OpenPort, CCRT_Timeout, CCRT_ReOpenPort, CCRT_Noop, CCRT_Timeout}));
        // 27 and 5 are the type numbers of the mode change and the version query. The noop leaves
        // no entry because the thread handles it itself, and there is no stop because the
        // transport is still in use.
        QCOMPARE(log->events(), QStringList({"make bluetooth", "open bluetooth 115200", "send bluetooth 27",
                                             "reopen bluetooth", "send bluetooth 5"}));
    }

    void oldLinkIsClosedBeforeTheNextOpensTheDevice()
    {
        QVERIFY(startDevice());
        auto log = std::make_shared<TransportLog>();
        CommThread thread;
        thread.setTransportFactory(fakeFactory(log, true));
        Recorder recorder(&thread);
        thread.start();
        const QString path = m_device->portPath();
        thread.pushCommand(openPort(path));                  // own link holds the device
        // Each open is waited for before the flags change. Otherwise a later flag could reach an
        // earlier open, and a later open could discard one still queued.
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        thread.setBluetoothSerial(true);
        thread.pushCommand(openPort(path));                  // the own port must be closed first
        QTRY_COMPARE(recorder.outcomes.size(), 2);
        thread.setAsyncSerial(true);
        thread.pushCommand(openPort(path));                  // the Bluetooth one must be stopped first
        QTRY_COMPARE(recorder.outcomes.size(), 3);
        thread.setAsyncSerial(false);
        thread.pushCommand(openPort(path));                  // back on the own link
        // Only the own link can answer with CCRT_ChangeMode, so this shows that it works again
        // after being closed.
        thread.pushCommand(changeMode(1));
        QTRY_COMPARE(recorder.outcomes.size(), 5);
        QCOMPARE(recorder.results(),
                 QList<int>({CCRT_OpenPort, CCRT_OpenPort, CCRT_OpenPort, CCRT_OpenPort, CCRT_ChangeMode}));
        // Each stop comes before whatever follows it: "stop bluetooth" before "make async", and
        // "stop async" before the own link opens the device again.
        QCOMPARE(log->events(), QStringList({"make bluetooth", "open bluetooth 115200", "stop bluetooth",
                                             "make async", "open async 115200", "stop async"}));
    }

    void missingTransportEndsEveryCommand()
    {
        CommThread thread;
        // An empty factory can make no transport, so the open in proxy mode has to fail.
        thread.setTransportFactory({});
        Recorder recorder(&thread);
        thread.start();
        thread.setProxyMode(true);
        thread.pushCommand(openPort("proxy-server"));
        thread.pushCommand(changeMode(1));
        thread.pushCommand(reopenPort());
        QTRY_COMPARE(recorder.outcomes.size(), 3);
        // The mode change ends with CCRT_Timeout and not CCRT_PortNotOpen, the result of an
        // unopened own link, so the thread does not fall back to that link when a transport is
        // missing.
        QCOMPARE(recorder.results(), QList<int>({CCRT_OpenPortFailed, CCRT_Timeout, CCRT_ReOpenPortFailed}));
    }

    void stopEndsAfterTheCommandInProgress()
    {
        CommThread thread;
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(noop(200));
        // The first noop has to be running before stop() is called; the test is about finishing
        // the command in progress and dropping the two behind it.
        QTRY_COMPARE(recorder.begun.size(), 1);
        thread.pushCommand(noop(0));
        thread.pushCommand(noop(0));
        thread.stop();
        QVERIFY(thread.wait(2000));
        thread.pushCommand(noop(0)); // ignored once stopping
        // Signals already emitted by the finished thread still sit in the test thread's event
        // queue; this delivers them, so a wrongly run command would be seen.
        QTest::qWait(50);
        QCOMPARE(recorder.results(), QList<int>({CCRT_Noop}));
    }

    void stopWakesAnIdleThread()
    {
        auto log = std::make_shared<TransportLog>();
        QElapsedTimer clock;
        {
            CommThread thread;
            thread.setTransportFactory(fakeFactory(log));
            thread.setAsyncSerial(true);
            Recorder recorder(&thread);
            thread.start();
            thread.pushCommand(openPort("async-port"));
            // With its only command finished the thread has nothing left to do, so the stop has to
            // wake it from waiting on the queue.
            QTRY_COMPARE(recorder.outcomes.size(), 1);
            // Started last in the scope, so it measures little more than the destructors of the
            // recorder and the thread.
            clock.start();
            // The destructor stops and joins; the transport is stopped on the way out.
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(log->events().last(), QString("stop async"));
    }

    void transportsGetTheTimingOfTheirThread()
    {
        // The current timing is shared by the whole process, so it is put back for the tests that
        // follow.
        const CommTiming saved = CommTiming::current();
        CommTiming shortened;
        shortened.bluetoothReplyWaitMs = 50;
        shortened.ackWaitMs = 70;
        // Only the construction of the thread lies between the two setCurrent calls. Restoring at
        // once also means that no failed check further down can leave the short times in force.
        CommTiming::setCurrent(shortened);
        CommThread thread;
        CommTiming::setCurrent(saved); // later changes do not reach a thread already made
        auto seen = std::make_shared<QList<int>>();
        auto log = std::make_shared<TransportLog>();
        // The factory has filled the list before the open's result is sent, so it can be read
        // without a lock once the outcome has arrived. Two entries also mean that the factory ran
        // once.
        thread.setTransportFactory([seen, log](Transport kind, CommThread* owner) {
            *seen << owner->timing().bluetoothReplyWaitMs << owner->timing().ackWaitMs;
            return std::make_unique<FakeTransport>(kind, log, false);
        });
        thread.setBluetoothSerial(true);
        Recorder recorder(&thread);
        thread.start();
        thread.pushCommand(openPort("bt-port"));
        QTRY_COMPARE(recorder.outcomes.size(), 1);
        QCOMPARE(*seen, QList<int>({50, 70}));
    }

    void sequenceCountsOnAndWraps()
    {
        CommThread thread;
        uint8_t last = 0;
        // The first call gives 1 and call 255 gives 255; call 256 wraps to 0 and the next gives 1
        // again. The thread need not be started for this.
        for (int i = 0; i < 256; ++i)
            last = thread.nextSequence();
        QCOMPARE(int(last), 0);
        QCOMPARE(int(thread.nextSequence()), 1);
    }
};

// Creates a QCoreApplication without a GUI, whose event loop the queued signals need.
QTEST_GUILESS_MAIN(TestCommThread)
#include "tst_commthread.moc"
