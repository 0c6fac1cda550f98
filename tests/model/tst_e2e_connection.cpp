// One device connection end to end: the real controller with its command thread
// and the synchronous link (or the proxy transport) against the simulated
// firmware on a pty. The test plays the main window's part: the poll timer, the
// password prompt, the reopen and resend on request.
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

#include <QTimer>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int kConnectMs = 20000;
constexpr int kPollMs = 400;

qint32 wordAt(const QByteArray& payload, int index)
{
    if (payload.size() < (index + 1) * 4)
        return 0;
    return qFromLittleEndian<qint32>(payload.constData() + index * 4);
}

// What the device received, one label per request: the command word, with the
// file id or mode for the file queries and the mode change, "wGGGG" for a group write.
QStringList requestLabels(const devsim::SimulatedDevice& dev)
{
    QStringList out;
    for (const QByteArray& p : dev.payloads()) {
        const qint32 w0 = wordAt(p, 0);
        if (w0 >= 0x1000)
            out << QStringLiteral("w%1").arg(w0, 0, 16);
        else if (w0 == 11 || w0 == 12 || w0 == 14)
            out << QStringLiteral("%1:%2").arg(w0).arg(wordAt(p, 1));
        else
            out << QString::number(w0);
    }
    return out;
}

// The main window's part in a connection.
class WindowStandIn : public QObject
{
public:
    WindowStandIn(GlobalModel* model, int channel) : m_model(model), m_channel(channel)
    {
        connect(model, &GlobalModel::infoRequiredPassword, this,
                [this](int ch, int tag) { m_model->fireQueryPasswordValid(ch, tag, password); });
        connect(model, &GlobalModel::infoAskForResend, this, [this](int ch) {
            m_model->fireReOpenPort();
            m_model->fireQueryPasswordRequired(ch, 1);
        });
        connect(model, &GlobalModel::infoResendReady, this, [this](int ch) {
            m_model->resendChannelValues(ch);
            m_model->fireNoop(ch);
        });
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            m_model->fireQueryResend(m_channel);
            m_model->fireQuerySysInfo(m_channel);
        });
    }
    void startPolling() { m_poll.start(); }
    void stopPolling() { m_poll.stop(); }

    QString password;

private:
    GlobalModel* m_model;
    int m_channel;
    QTimer m_poll;
};

// The query below is that of a device without its effects configuration file: the tool
// sends its values instead of reading them. The standard simulated device carries one.
void withoutEffectsConfig(devsim::SimulatedDevice& dev)
{
    dev.editState([](devsim::DeviceState& s) { s.channel(6).files.remove(2); });
}

const QString kEffQuery = QStringLiteral(
    "5 260 261 13 11:18 256 257 262 258 259 257 262 258 259 9 11:2 w1001 w1002 w1009 w1001 w1003 14:0");

} // namespace

class TestE2eConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { setEffectPanelBuilder(nullptr); }
    void cleanupTestCase() { CommTiming::setCurrent(m_savedTiming); }

    void effectChannelFromOpenToOfflineModel();
    void zq33nEqChannelAsksOnlyTheVersion();
    void toolkitChannelReadsItsConfiguration();
    void passwordRequiredAndRefusedEndsTheQuery();
    void secondOpenInTheMiddleOfTheQueryStartsAgain();
    void proxyConnectionRunsTheSameQuery();

private:
    CommTiming m_savedTiming;
};

void TestE2eConnection::initTestCase()
{
    registerCommMetaTypes();
    m_savedTiming = CommTiming::current();
    CommTiming::setCurrent(transportrig::shortTiming());
    // Only the proxy scenario selects a threaded transport; the others run the synchronous link.
    registerThreadedTransports(nullptr);
}

void TestE2eConnection::init()
{
    setEffectPanelBuilder([](int, ValueRegistry* registry, const std::vector<int>& groupIds) {
        for (int id : groupIds)
            createIntValue(registry, 0)->appendTo(createValueGroup(registry, id), 1)->setId(1);
    });
}

void TestE2eConnection::effectChannelFromOpenToOfflineModel()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    QVERIFY(dev.start());
    withoutEffectsConfig(dev);
    GlobalModel model;
    LifecycleSignalLog log(&model);
    WindowStandIn window(&model, 6);

    // Open and initial query: the device has no files, so it gets the tool's values.
    model.openPort(6, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(6)"), 1, kConnectMs);
    QCOMPARE(requestLabels(dev).join(' '), kEffQuery);
    QCOMPARE(log.signalsOnly(),
             (QStringList{"infoInitialQueryFinished(6)", "infoModeChanged(6,0)", "infoInitialSyncFinished(6)"}));
    QCOMPARE(log.entries.first(), QStringLiteral("S:open port successed"));
    QVERIFY(log.entries.contains("S:query version : 1.0.0.0, sdk SONARK-SIM"));
    QCOMPARE(dev.channelState(6).writeLog.size(), 5);

    // Poll: the device is there and wants nothing.
    window.startPolling();
    QTRY_VERIFY_WITH_TIMEOUT(log.count("infoDeviceOnline(6)") >= 2, 5000);
    QVERIFY(log.entries.contains(
        "sysInfoUpdate(" + QString::fromLatin1(dev.channelState(6).sysInfo.toHex()) + ")"));

    // Silence: two failed queries make it offline once and reopen the port.
    dev.injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1).forWord(4));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoDeviceOffline(6)"), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(log.count("S:reopen port successed") >= 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(log.count("F:query resend failed") >= 3, 5000);
    QCOMPARE(log.count("infoDeviceOffline(6)"), 1);

    // Back: the first answer asks for a resend; the window reopens, checks the
    // password and sends everything again.
    const int writesBefore = dev.channelState(6).writeLog.size();
    log.clear();
    dev.clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoResendFinished(6)"), 1, 10000);
    const QStringList order = log.signalsOnly().filter(QRegularExpression("Resend|Ready"));
    QCOMPARE(order, (QStringList{"infoAskForResend(6)", "infoResendReady(6)", "infoResendFinished(6)"}));
    QVERIFY(log.entries.contains("S:resend required: 6"));
    QCOMPARE(dev.channelState(6).writeLog.size(), writesBefore + 5);

    // The firmware restarts and asks for every value itself.
    dev.requestResend();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoResendFinished(6)"), 2, 10000);
    QCOMPARE(dev.channelState(6).writeLog.size(), writesBefore + 10);
    QCOMPARE(log.count("infoDeviceOffline(6)"), 0);

    // The port goes away: the context closes and nothing is sent any more.
    window.stopPolling();
    QTest::qWait(kPollMs);
    log.clear();
    model.closeContext();
    QCOMPARE(log.entries, (QStringList{"infoCurrentContextClosed()"}));
    QVERIFY(model.modes(6).empty());
    const int requests = dev.requests().size();
    model.fireQueryVersion(6);
    model.fireQueryResend(6);
    QTest::qWait(300);
    QCOMPARE(dev.requests().size(), requests);

    // A model from a file: nothing on the wire, the mode changes locally.
    log.clear();
    QVERIFY(model.loadOfflineConfig(6, QByteArray::fromHex("02010000000030" "0000")));
    // The apply and the end of the load each change the mode, locally.
    QCOMPARE(log.signalsOnly(),
             (QStringList{"infoCurrentContextClosed()", "infoModeChanged(6,0)", "infoInitialQueryFinished(6)",
                          "infoInitialSyncFinished(6)", "infoModeChanged(6,0)"}));
    QCOMPARE(int(model.modes(6).size()), 1);
    QCOMPARE(model.modes(6)[0]->name(), QStringLiteral("Mode (SEQ 12288)"));
    QVERIFY(model.closed());
    QTest::qWait(200);
    QCOMPARE(dev.requests().size(), requests);
}

void TestE2eConnection::zq33nEqChannelAsksOnlyTheVersion()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync, QStringLiteral("zq33n-0711"));
    QVERIFY(dev.start());
    GlobalModel model;
    LifecycleSignalLog log(&model);
    model.openPort(5, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(5)"), 1, kConnectMs);
    QCOMPARE(log.signalsOnly(), (QStringList{"infoInitialQueryFinished(5)", "infoInitialSyncFinished(5)"}));
    QVERIFY(model.sdkIsZq33nV0711());
    QVERIFY(!model.modes(5).empty());
    QTest::qWait(300);
    QCOMPARE(requestLabels(dev), (QStringList{"5"}));
}

void TestE2eConnection::toolkitChannelReadsItsConfiguration()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    QByteArray config;
    for (int i = 0; i < 70; ++i)
        config.append(char(0x80 + i));
    dev.editState([&](devsim::DeviceState& s) { s.channel(17).files[3] = config; });
    QVERIFY(dev.start());
    GlobalModel model;
    LifecycleSignalLog log(&model);
    QSignalSpy read(&model, &GlobalModel::infoConfigFileRead);

    model.openPort(17, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, kConnectMs);
    QCOMPARE(read.at(0).at(0).toInt(), 17);
    QCOMPARE(read.at(0).at(1).toInt(), 3);
    QCOMPARE(read.at(0).at(2).toByteArray(), config);
    QCOMPARE(requestLabels(dev).mid(0, 5).join(' '), QStringLiteral("5 11:3 12:3 12:3 12:3"));
    // The read ends, as on the other channels, with the change to mode 0 and
    // the end of the initial synchronisation.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(17)"), 1, 3000);
    QCOMPARE(requestLabels(dev).join(' '), QStringLiteral("5 11:3 12:3 12:3 12:3 14:0"));
}

void TestE2eConnection::passwordRequiredAndRefusedEndsTheQuery()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    dev.editState([](devsim::DeviceState& s) {
        s.channel(6).passwordRequired = true;
        s.channel(6).password = "secret";
    });
    QVERIFY(dev.start());
    GlobalModel model;
    LifecycleSignalLog log(&model);
    WindowStandIn window(&model, 6);
    window.password = QStringLiteral("guess");

    model.openPort(6, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInvalidPassword(6)"), 1, kConnectMs);
    QCOMPARE(log.signalsOnly(), (QStringList{"infoRequiredPassword(6,0)", "infoInvalidPassword(6)"}));
    QTest::qWait(300);
    const QStringList labels = requestLabels(dev);
    QCOMPARE(labels.mid(labels.size() - 2), (QStringList{"9", "10"}));
    // The device saw the typed text, and nothing was read or written after it.
    QVERIFY(dev.payloads().last().contains("guess"));
    QVERIFY(!labels.contains("11:2"));
    QVERIFY(dev.channelState(6).writeLog.isEmpty());
}

void TestE2eConnection::secondOpenInTheMiddleOfTheQueryStartsAgain()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    QVERIFY(dev.start());
    withoutEffectsConfig(dev);
    GlobalModel model;
    LifecycleSignalLog log(&model);

    model.openPort(6, dev.portPath(), 115200);
    // Reopened while the modes are being asked for.
    QTRY_VERIFY_WITH_TIMEOUT(requestLabels(dev).contains("257"), kConnectMs);
    model.openPort(6, dev.portPath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(6)"), 1, kConnectMs);
    QTest::qWait(300);

    QCOMPARE(log.signalsOnly(),
             (QStringList{"infoCurrentContextClosed()", "infoInitialQueryFinished(6)", "infoModeChanged(6,0)",
                          "infoInitialSyncFinished(6)"}));
    QCOMPARE(int(model.modes(6).size()), 2);
    // The new query starts from the version and runs whole.
    const QStringList labels = requestLabels(dev);
    const int restart = labels.lastIndexOf("5");
    QVERIFY(restart > 0);
    QCOMPARE(labels.mid(restart).join(' '), kEffQuery);
}

void TestE2eConnection::proxyConnectionRunsTheSameQuery()
{
    devsim::SimulatedDevice dev(devsim::Transport::Proxy);
    QVERIFY(dev.start());
    withoutEffectsConfig(dev);
    GlobalModel model;
    model.setProxyMode(true);
    LifecycleSignalLog log(&model);
    WindowStandIn window(&model, 6);

    model.openPort(6, dev.serverName(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(6)"), 1, kConnectMs);
    QCOMPARE(requestLabels(dev).join(' '), kEffQuery);
    window.startPolling();
    QTRY_VERIFY_WITH_TIMEOUT(log.count("infoDeviceOnline(6)") >= 1, 5000);
    window.stopPolling();
    QTest::qWait(kPollMs);
}

QTEST_MAIN(TestE2eConnection)
#include "tst_e2e_connection.moc"
