// A DRC edit end to end: the real controller, command thread and synchronous link
// against the simulated firmware on channel 5, with the registered effect panels.
#include "comm/CommMetaTypes.h"
#include "comm/CommTiming.h"
#include "comm/ThreadedTransports.h"
#include "devsim/SimulatedDevice.h"
#include "effects/EffectConfigImage.h"
#include "effects/EffectPanelRegistry.h"
#include "effects/drc/DrcPanels.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "support/TransportRig.h"
#include "values/ComboBoxView.h"
#include "values/EQVer.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "widgets/ShellGlobals.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

constexpr int kConnectMs = 20000;
constexpr quint32 kDrcGroup = 0x2102;

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The full-form limiter image with the defaults: header 01 01, then at 16 start 10 ms,
// release 100 ms, threshold 0 dB (32768), the fixed word 32768; zeros to 152 bytes.
QByteArray limiterImage()
{
    QByteArray image = hex("01 01 0000000000000000000000000000 0a000000 64000000 00800000 00800000");
    return image + QByteArray(152 - image.size(), '\0');
}

// The last image the device keeps for the group, whatever the mode key.
QByteArray deviceImage(const devsim::SimulatedDevice& dev)
{
    const auto values = dev.channelState(5).values;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().second == kDrcGroup)
            return it.value();
    }
    return QByteArray();
}

} // namespace

class DrcDeviceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editReachesTheDeviceAndReadsBack();

private:
    CommTiming m_savedTiming;
};

void DrcDeviceTest::initTestCase()
{
    registerCommMetaTypes();
    m_savedTiming = CommTiming::current();
    CommTiming::setCurrent(transportrig::shortTiming());
    registerThreadedTransports(nullptr);
    registerEffectPanels();
    initShellResources();
    createEqPointPixmap();
}

void DrcDeviceTest::cleanupTestCase()
{
    CommTiming::setCurrent(m_savedTiming);
}

void DrcDeviceTest::editReachesTheDeviceAndReadsBack()
{
    devsim::SimulatedDevice dev(devsim::Transport::Sync);
    dev.editState([](devsim::DeviceState& s) { s.channel(5).modes[0].groupIds.append(quint16(kDrcGroup)); });
    QVERIFY(dev.start());
    GlobalModel model;
    GlobalModel* previous = setEffectModel(&model);
    QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
    connect(&model, &GlobalModel::infoRequiredPassword, this,
            [&model](int ch, int tag) { model.fireQueryPasswordValid(ch, tag, QString()); });
    model.openPort(5, dev.portPath(), 115200);
    QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);

    // The mode's panels, on a page as the effect view would hold them.
    ValueGroup* group = nullptr;
    std::vector<std::unique_ptr<QWidget>> pages;
    for (const auto& mode : model.modes(5)) {
        auto page = std::make_unique<QWidget>();
        if (QVBoxLayout* layout = mode->registry()->panelLayout()) {
            page->setLayout(layout);
            mode->registry()->setPanelLayout(nullptr);
        }
        if (!group)
            group = mode->registry()->findGroup(int(kDrcGroup));
        pages.push_back(std::move(page));
    }
    QVERIFY(group);
    auto* type = static_cast<IntValue*>(group->findValue(1));
    QComboBox* combo = static_cast<ComboBoxView*>(type->view())->comboBox();
    const int writesBefore = dev.channelState(5).writeLog.size();

    // The user picks "Limiter": the whole 152-byte image goes out.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Limiter")));
    QTRY_COMPARE_WITH_TIMEOUT(deviceImage(dev).toHex(' '), limiterImage().toHex(' '), 5000);
    QVERIFY(dev.channelState(5).writeLog.size() > writesBefore);
    QCOMPARE(dev.channelState(5).writeLog.last().groupId, kDrcGroup);
    QCOMPARE(dev.channelState(5).writeLog.last().bytes, limiterImage());

    // What the device keeps reads back into a fresh panel as the same edit.
    ModeContext other(9, 0x99, QStringLiteral("R"), std::vector<int>{});
    std::unique_ptr<QWidget> fresh(buildDrc2102Panel(5, other.registry()));
    ValueGroup* readBack = other.registry()->findGroup(int(kDrcGroup));
    QVERIFY(readBack);
    QVERIFY(readBack->fromBytes(deviceImage(dev)));
    QCOMPARE(static_cast<IntValue*>(readBack->findValue(1))->value(), 1);
    auto* tabs = fresh->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs"));
    QVERIFY(tabs && tabs->isTabEnabled(0) && !tabs->isTabEnabled(1));
    QCOMPARE(readBack->toBytes(), limiterImage());
    fresh.reset();

    // "Save Config To Device", then a new connection: its initial query reads the
    // configuration file back from the device and the rebuilt panel shows the edit.
    QByteArray file;
    QString error;
    QVERIFY2(buildEffectConfigImage(5, model.versions()[5], model.modes(5), &file, &error), qPrintable(error));
    QSignalSpy written(&model, &GlobalModel::infoWriteFileFinished);
    model.writeDeviceConfigFile(5, std::make_shared<QByteArray>(file));
    QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1, kConnectMs);
    QCOMPARE(dev.channelState(5).files.value(1), file);
    pages.clear();
    model.closeContext();
    dev.editState([](devsim::DeviceState& s) { s.channel(5).values.clear(); });
    synced.clear();
    model.openPort(5, dev.portPath(), 115200);
    QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);
    ValueGroup* reread = nullptr;
    int rebuilt = 0;
    for (const auto& mode : model.modes(5)) {
        auto page = std::make_unique<QWidget>();
        // New modes with new panels, not the ones edited above.
        if (QVBoxLayout* layout = mode->registry()->panelLayout()) {
            page->setLayout(layout);
            mode->registry()->setPanelLayout(nullptr);
            ++rebuilt;
        }
        if (!reread)
            reread = mode->registry()->findGroup(int(kDrcGroup));
        pages.push_back(std::move(page));
    }
    QCOMPARE(rebuilt, int(model.modes(5).size()));
    QVERIFY(reread);
    QCOMPARE(static_cast<IntValue*>(reread->findValue(1))->value(), 1);
    QCOMPARE(reread->toBytes(), limiterImage());
    QVERIFY(pages.front()->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs"))->isTabEnabled(0));

    pages.clear();
    model.closeContext();
    setEffectModel(previous);
}

QTEST_MAIN(DrcDeviceTest)
#include "tst_drc_device.moc"
