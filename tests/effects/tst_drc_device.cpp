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
#include "widgets/Spoiler.h"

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
QByteArray deviceImage(const devsim::SimulatedDevice& dev, quint32 groupId = kDrcGroup)
{
    const auto values = dev.channelState(5).values;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().second == groupId)
            return it.value();
    }
    return QByteArray();
}

// The type tabs of a DRC group's panel, found from its type combo.
QTabWidget* typeTabsOf(ValueGroup* group)
{
    Value* type = group->findValue(1);
    QWidget* w = type && type->view() ? type->view()->widget() : nullptr;
    while (w && !qobject_cast<Spoiler*>(w))
        w = w->parentWidget();
    return w ? w->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs")) : nullptr;
}

// The mode's panels on a page, as the effect view holds them (made now if they were not).
std::unique_ptr<QWidget> pageOf(ModeContext& mode)
{
    auto page = std::make_unique<QWidget>();
    if (QVBoxLayout* layout = mode.registry()->panelLayout()) {
        page->setLayout(layout);
        mode.registry()->setPanelLayout(nullptr);
    }
    return page;
}

} // namespace

class DrcDeviceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editReachesTheDeviceAndReadsBack();
    void pagesMadeLateSendAndExportAsPagesMadeAtOnce();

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

// Once with every page made right after the connection, once with the page made after
// a change reached its values: the same images on both sides, the same exported
// configuration and the same resend.
void DrcDeviceTest::pagesMadeLateSendAndExportAsPagesMadeAtOnce()
{
    QStringList outcome[2];
    for (bool late : {false, true}) {
        devsim::SimulatedDevice dev(devsim::Transport::Sync);
        dev.editState([](devsim::DeviceState& s) {
            s.channel(5).modes[0].groupIds.append(quint16(0x2101));
            s.channel(5).modes[0].groupIds.append(quint16(kDrcGroup));
        });
        QVERIFY(dev.start());
        GlobalModel model;
        GlobalModel* previous = setEffectModel(&model);
        QSignalSpy synced(&model, &GlobalModel::infoInitialSyncFinished);
        connect(&model, &GlobalModel::infoRequiredPassword, this,
                [&model](int ch, int tag) { model.fireQueryPasswordValid(ch, tag, QString()); });
        model.openPort(5, dev.portPath(), 115200);
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, kConnectMs);
        ModeContext& mode = *model.modes(5).front();
        std::unique_ptr<QWidget> page;
        if (!late)
            page = pageOf(mode);
        QCOMPARE(mode.registry()->panelsComplete(), !late);

        // A change that reaches the full form before its page exists.
        ValueGroup* full = mode.registry()->findGroup(int(kDrcGroup));
        ValueGroup* channelForm = mode.registry()->findGroup(0x2101);
        QVERIFY(full && channelForm);
        static_cast<IntValue*>(full->findValue(1))->setValue(3);
        QTRY_COMPARE_WITH_TIMEOUT(deviceImage(dev).toHex(' '), full->toBytes().toHex(' '), 5000);
        if (late)
            page = pageOf(mode);
        // The full form shows the compressor chosen before.
        QTabWidget* tabs = typeTabsOf(full);
        QVERIFY(tabs && page->isAncestorOf(tabs));
        QVERIFY(tabs->isTabEnabled(2) && tabs->currentIndex() == 2);
        QComboBox* combo = static_cast<ComboBoxView*>(channelForm->findValue(1)->view())->comboBox();
        QVERIFY(page->isAncestorOf(combo));
        combo->setCurrentIndex(combo->findText(QStringLiteral("Limiter")));
        QTRY_COMPARE_WITH_TIMEOUT(deviceImage(dev, 0x2101).toHex(' '), channelForm->toBytes().toHex(' '), 5000);

        QStringList& o = outcome[late];
        o << full->toBytes().toHex() << channelForm->toBytes().toHex() << deviceImage(dev).toHex()
          << deviceImage(dev, 0x2101).toHex();
        QByteArray file;
        QString error;
        QVERIFY2(buildEffectConfigImage(5, model.versions()[5], model.modes(5), &file, &error), qPrintable(error));
        o << file.toHex();
        QTRY_VERIFY_WITH_TIMEOUT(model.pendingCommands().empty(), 5000);
        dev.clearRequests();
        model.resendChannelValues(5);
        QTRY_VERIFY_WITH_TIMEOUT(model.pendingCommands().empty(), 10000);
        for (const QByteArray& payload : dev.payloads())
            o << payload.toHex();
        QVERIFY(o.size() > 5);

        page.reset();
        model.closeContext();
        setEffectModel(previous);
    }
    QCOMPARE(outcome[1], outcome[0]);
}

QTEST_MAIN(DrcDeviceTest)
#include "tst_drc_device.moc"
