// The audio-toolkit view end to end: the real controller, command thread and proxy link
// against the simulated firmware on channel 17.
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AudioToolkitMainView.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "comm/CommMetaTypes.h"
#include "comm/CommTiming.h"
#include "comm/ThreadedTransports.h"
#include "devsim/SimulatedDevice.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkViewImage.h"
#include "support/TransportRig.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <utility>

namespace {

// Upper bound for the polling waits below, not a fixed delay: QTRY macros go on as soon as their
// condition holds.
constexpr int kConnectMs = 20000;
// The same id is set on the reverb node, expected in the device's write log and looked up again
// after the load.
constexpr int kGroup = 0x1001;

// Matches the exact text among the actions of the first toolbar found, skipping hidden ones.
// Returns null when nothing matches, and the callers use the result unchecked, so the text must
// equal the label.
QAction* action(AudioToolkitMainView& v, const QString& text)
{
    for (QAction* a : v.findChild<QToolBar*>()->actions()) {
        if (a->text() == text && a->isVisible())
            return a;
    }
    return nullptr;
}

// Scans every box recorded so far, so it can be polled while a transfer runs and doesn't depend on
// other boxes or their order.
bool asked(const ScriptedPrompt& prompt, const QString& title, const QString& text)
{
    for (const ScriptedPrompt::Ask& a : prompt.asks()) {
        if (a.title == title && a.text == text)
            return true;
    }
    return false;
}

// Replaces byte 0 of the group's whole image and loads it back, which leaves the other parameters
// as they were. The image must not be empty. A failed QVERIFY here returns only from this helper,
// though the test is still marked failed.
void setBypass(ValueGroup* group, char value)
{
    QByteArray image = group->toBytes();
    image[0] = value;
    QVERIFY(group->fromBytes(image));
}

} // namespace

class TestAtkTransferDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt can queue a signal to another thread only when its argument types are registered, so
        // this comes before any model exists.
        registerCommMetaTypes();
        // Saved before the replacement below, as the timing is shared by the whole process and
        // cleanupTestCase puts it back.
        m_savedTiming = CommTiming::current();
        CommTiming::setCurrent(transportrig::shortTiming());
        registerThreadedTransports(nullptr);
    }
    void cleanupTestCase() { CommTiming::setCurrent(m_savedTiming); }

    // An edit goes out as a channel-17 group write; Write to Device stores the image,
    // which Read from Device brings back into the view.
    void editWriteAndReadBack()
    {
        // Locals die in reverse order: the view goes before the model it points to, and the model
        // before its backup directory and the device.
        devsim::SimulatedDevice dev(devsim::Transport::Proxy);
        QVERIFY(dev.start());
        QTemporaryDir backups;
        GlobalModel model;
        model.setProxyMode(true);
        model.setBackupDirectory(backups.path());
        AudioToolkitMainView view(nullptr, &model);
        AudioToolkitGraphViewContext* context = view.graphContexts().at(0).get();
        AtkNodeItem* source = context->createNodeItem(1, 0, nullptr, nullptr);
        AtkNodeItem* reverb = context->createNodeItem(12, 0, nullptr, nullptr);
        AtkNodeItem* sink = context->createNodeItem(2, 0, nullptr, nullptr);
        QVERIFY(source && reverb && sink);
        for (AtkNodeItem* item : {source, reverb, sink})
            context->scene()->addItem(item);
        // Set before the image is taken, so that the graph stored on the device and the edited one
        // share this id.
        reverb->setGroupId(kGroup);
        context->scene()->connectPorts(source, 0, reverb, 0);
        context->scene()->connectPorts(reverb, 0, sink, 0);
        // The unchecked cast relies on node type 12 being the reverb node. The pointer serves for
        // edits up to the load; after that the group is looked up in the registry again.
        ValueGroup* group = static_cast<atk::AtkReverbNode*>(reverb->node().get())->parameterSet()->valueGroup();

        // The device keeps its configuration file in flash; it holds this graph with
        // the default values, so it is of the size of every later image.
        const QByteArray defaults = imageOf(view);
        QVERIFY(!defaults.isEmpty());
        dev.editState([&defaults](devsim::DeviceState& s) {
            s.channel(17).files[3] = defaults;
            s.placeFileInFlash(17, 3, 0x2000);
        });

        // Both spies must be attached before openPort, or signals sent early in the connection
        // would be missed.
        QSignalSpy fileRead(&model, &GlobalModel::infoConfigFileRead);
        QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
        model.openPort(17, dev.serverName(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);
        QCOMPARE(synced[0][0].toInt(), 17);
        // The initial query read the configuration file.
        QCOMPARE(fileRead.count(), 1);
        QCOMPARE(fileRead[0][2].toByteArray(), defaults);

        // No send is called here: changing the group is enough to make a write go out.
        setBypass(group, 1);
        // The isEmpty test guards last() on an empty log. Only the newest entry counts, so earlier
        // writes to other groups do no harm.
        QTRY_VERIFY_WITH_TIMEOUT(!dev.channelState(17).writeLog.isEmpty()
                                     && dev.channelState(17).writeLog.last().groupId == quint32(kGroup),
                                 5000);
        // The write carries the complete group, not just the changed byte.
        QCOMPARE(dev.channelState(17).writeLog.last().bytes, group->toBytes());

        const QByteArray image = imageOf(view);
        // The edit must show in the image; otherwise the file already on the device would pass the
        // comparison after the write. The size stays equal because only a value changed.
        QVERIFY(image != defaults);
        QCOMPARE(image.size(), defaults.size());
        // Must exist before the write is triggered, since asked() looks for the closing box among
        // the asks it records.
        ScriptedPrompt prompt;
        QAction* write = action(view, "Write to Device");
        write->trigger();
        // The action is disabled within trigger() itself, before any event is processed, so a
        // second write can't be started from it meanwhile.
        QVERIFY(!write->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(asked(prompt, "ok", "write to device finished"), 10000);
        QVERIFY(write->isEnabled());
        // value() gives an empty array when slot 3 is missing, so a lost file fails the
        // comparison.
        QCOMPARE(dev.channelState(17).files.value(3), image);

        // What the device returns is loaded as the shell does on the controller's report.
        setBypass(group, 0);
        QByteArray read;
        // Connected after the connect-time read, so only later reads arrive here. Naming the view
        // as context runs the lambda in the view's thread and drops the connection when the view
        // is destroyed.
        connect(&model, &GlobalModel::infoConfigFileRead, &view, [&](int channel, int, QByteArray bytes) {
            if (channel != 17)
                return;
            read = bytes;
            if (view.loadConfigData(bytes, true, false, true))
                view.resyncAllModes();
        });
        action(view, "Read from Device")->trigger();
        // The lambda fills read before it loads, but it runs inside this wait's event processing,
        // so the load and resync calls have returned by the time the wait ends.
        QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty(), 10000);
        QCOMPARE(read, image);
        ValueGroup* loaded = view.modes().at(0)->registry()->findGroup(kGroup);
        QVERIFY(loaded);
        QCOMPARE(int(loaded->toBytes().at(0)), 1);
        // Three nodes, not six: the load replaces the graph instead of adding to it.
        QCOMPARE(view.graphContexts().at(0)->graph()->nodes().size(), size_t(3));
        QCOMPARE(imageOf(view), image);
        // The resync after the load reached the device between its markers.
        QTRY_VERIFY_WITH_TIMEOUT(dev.channelState(17).resyncFinishes >= 1, 5000);
        // Needs no wait of its own, because the start marker precedes the finish marker already
        // seen.
        QVERIFY(dev.channelState(17).resyncStarts >= 1);
        model.closeContext();
    }

    // On every link, the device going silent or away while its flash is read back ends
    // the write with the failure box; nothing is erased or written.
    void writeCutDuringReadBack_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("unplug");
        const std::pair<const char*, devsim::Transport> links[] = {{"sync", devsim::Transport::Sync},
                                                                   {"bluetooth", devsim::Transport::Bluetooth},
                                                                   {"async", devsim::Transport::Async},
                                                                   {"proxy", devsim::Transport::Proxy}};
        for (const auto& link : links) {
            QTest::addRow("%s, silent", link.first) << int(link.second) << false;
            QTest::addRow("%s, unplugged", link.first) << int(link.second) << true;
        }
    }
    void writeCutDuringReadBack()
    {
        QFETCH(int, transport);
        QFETCH(bool, unplug);
        const auto link = devsim::Transport(transport);
        devsim::SimulatedDevice dev(link);
        QVERIFY(dev.start());
        QTemporaryDir backups;
        GlobalModel model;
        // At most one of the three switches is true; the sync link leaves all of them false.
        model.setProxyMode(link == devsim::Transport::Proxy);
        model.setBluetoothSerial(link == devsim::Transport::Bluetooth);
        model.setAsyncSerial(link == devsim::Transport::Async);
        model.setBackupDirectory(backups.path());
        AudioToolkitMainView view(nullptr, &model);
        const QByteArray stored = imageOf(view);
        dev.editState([&stored](devsim::DeviceState& s) {
            s.channel(17).files[3] = stored;
            s.placeFileInFlash(17, 3, 0x2000);
        });
        QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
        QSignalSpy failed(&model, &GlobalModel::infoWriteFileFailed);
        QSignalSpy finished(&model, &GlobalModel::infoWriteFileFinished);
        model.openPort(17, dev.endpoint(), dev.baudRate());
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);

        ScriptedPrompt prompt;
        // Compared with the first payload byte, both by the injected fault and by the search for
        // the request.
        constexpr quint32 kReadFlashWord = 39;
        // Injected only after the initial sync, so the connection itself is undisturbed. The
        // silent case never answers the read; the unplug case delays the answer, leaving a gap in
        // which the device can be removed with the request still open.
        dev.injectFault(unplug ? devsim::DeviceFault::late(300, -1).forWord(kReadFlashWord)
                               : devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1).forWord(kReadFlashWord));
        QAction* write = action(view, "Write to Device");
        write->trigger();
        QVERIFY(!write->isEnabled());
        if (unplug) {
            // The size test comes first so that p[0] is never read from a short payload.
            const auto readAsked = [&dev] {
                const QVector<QByteArray> payloads = dev.payloads();
                return std::any_of(payloads.cbegin(), payloads.cend(), [](const QByteArray& p) {
                    return p.size() >= 4 && quint8(p[0]) == kReadFlashWord;
                });
            };
            // Unplugging before the request is seen would cut the write at an earlier stage than
            // the one tested.
            QTRY_VERIFY_WITH_TIMEOUT(readAsked(), 5000);
            QVERIFY(dev.unplug());
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        // The failure is reported under 18, although the port was opened with 17.
        QCOMPARE(failed[0][0].toInt(), 18);
        // Exactly one box: the failure must not be announced twice, and its text is the signal's
        // third argument.
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, QStringLiteral("failed to write to device"));
        QCOMPARE(prompt.asks()[0].text, failed[0][2].toString());
        QCOMPARE(finished.count(), 0);
        // The action has to come back after a failure too, or the write could not be tried again.
        QVERIFY(write->isEnabled());
        QCOMPARE(dev.channelState(17).files.value(3), stored);
        model.closeContext();
    }

private:
    CommTiming m_savedTiming;
};

// Creates the application object that the widgets and the queued signals need.
QTEST_MAIN(TestAtkTransferDevice)
#include "tst_atk_transfer_device.moc"
