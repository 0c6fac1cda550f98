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
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

constexpr int kConnectMs = 20000;
constexpr int kGroup = 0x1001;

QAction* action(AudioToolkitMainView& v, const QString& text)
{
    for (QAction* a : v.findChild<QToolBar*>()->actions()) {
        if (a->text() == text && a->isVisible())
            return a;
    }
    return nullptr;
}

bool asked(const ScriptedPrompt& prompt, const QString& title, const QString& text)
{
    for (const ScriptedPrompt::Ask& a : prompt.asks()) {
        if (a.title == title && a.text == text)
            return true;
    }
    return false;
}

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
        registerCommMetaTypes();
        m_savedTiming = CommTiming::current();
        CommTiming::setCurrent(transportrig::shortTiming());
        registerThreadedTransports(nullptr);
    }
    void cleanupTestCase() { CommTiming::setCurrent(m_savedTiming); }

    // An edit goes out as a channel-17 group write; Write to Device stores the image,
    // which Read from Device brings back into the view.
    void editWriteAndReadBack()
    {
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
        reverb->setGroupId(kGroup);
        context->scene()->connectPorts(source, 0, reverb, 0);
        context->scene()->connectPorts(reverb, 0, sink, 0);
        ValueGroup* group = static_cast<atk::AtkReverbNode*>(reverb->node().get())->parameterSet()->valueGroup();

        // The device keeps its configuration file in flash; it holds this graph with
        // the default values, so it is of the size of every later image.
        const QByteArray defaults = imageOf(view);
        QVERIFY(!defaults.isEmpty());
        dev.editState([&defaults](devsim::DeviceState& s) {
            s.channel(17).files[3] = defaults;
            s.placeFileInFlash(17, 3, 0x2000);
        });

        QSignalSpy fileRead(&model, &GlobalModel::infoConfigFileRead);
        QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
        model.openPort(17, dev.serverName(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);
        QCOMPARE(synced[0][0].toInt(), 17);
        // The initial query read the configuration file.
        QCOMPARE(fileRead.count(), 1);
        QCOMPARE(fileRead[0][2].toByteArray(), defaults);

        setBypass(group, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!dev.channelState(17).writeLog.isEmpty()
                                     && dev.channelState(17).writeLog.last().groupId == quint32(kGroup),
                                 5000);
        QCOMPARE(dev.channelState(17).writeLog.last().bytes, group->toBytes());

        const QByteArray image = imageOf(view);
        QVERIFY(image != defaults);
        QCOMPARE(image.size(), defaults.size());
        ScriptedPrompt prompt;
        QAction* write = action(view, "Write to Device");
        write->trigger();
        QVERIFY(!write->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(asked(prompt, "ok", "write to device finished"), 10000);
        QVERIFY(write->isEnabled());
        QCOMPARE(dev.channelState(17).files.value(3), image);

        // What the device returns is loaded as the shell does on the controller's report.
        setBypass(group, 0);
        QByteArray read;
        connect(&model, &GlobalModel::infoConfigFileRead, &view, [&](int channel, int, QByteArray bytes) {
            if (channel != 17)
                return;
            read = bytes;
            if (view.loadConfigData(bytes, true, false, true))
                view.resyncAllModes();
        });
        action(view, "Read from Device")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty(), 10000);
        QCOMPARE(read, image);
        ValueGroup* loaded = view.modes().at(0)->registry()->findGroup(kGroup);
        QVERIFY(loaded);
        QCOMPARE(int(loaded->toBytes().at(0)), 1);
        QCOMPARE(view.graphContexts().at(0)->graph()->nodes().size(), size_t(3));
        QCOMPARE(imageOf(view), image);
        // The resync after the load reached the device between its markers.
        QTRY_VERIFY_WITH_TIMEOUT(dev.channelState(17).resyncFinishes >= 1, 5000);
        QVERIFY(dev.channelState(17).resyncStarts >= 1);
        model.closeContext();
    }

private:
    CommTiming m_savedTiming;
};

QTEST_MAIN(TestAtkTransferDevice)
#include "tst_atk_transfer_device.moc"
