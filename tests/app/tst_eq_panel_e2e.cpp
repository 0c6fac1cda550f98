// The EQ work type against the simulated device: channel 5 describes the point-record
// group 0x2001 (10 points) and the coefficient group 0x2021 (3 points). A drag of a
// handle on the 0x2001 chart reaches the device as the keyed write of that point's
// record; the device's block of the group then reads back as the same curve.
#include "effects/EffectPanelRegistry.h"
#include "eq/CurveView.h"
#include "eq/EQPointModel.h"
#include "support/EQEditorFixture.h"
#include "support/WindowDeviceRig.h"

#include <QtTest>

using namespace windowrig;

namespace {

CurveView* curveOf(ValueRegistry* registry, size_t points)
{
    for (const auto& pair : registry->eqViews())
        if (auto* curve = qobject_cast<CurveView*>(pair.first.data()))
            if (curve->models().size() == points)
                return curve;
    return nullptr;
}

} // namespace

class TstEqPanelE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }
    void dragReachesDeviceAsKeyedWrite();
};

void TstEqPanelE2e::dragReachesDeviceAsKeyedWrite()
{
    Rig rig(QStringLiteral("eq"), 5);
    rig.device().editState([](devsim::DeviceState& s) {
        devsim::ChannelState& c = s.channel(5);
        c.eqGroups = {{0x2001, 10}, {0x2021, 3}};
        c.modes.resize(1);
        c.modes[0].groupIds = {0x2001, 0x2021};
    });
    QVERIFY2(rig.openWindow(), askList(rig.prompt()).constData());
    QCOMPARE(controller()->eqGroupSegmentCount(5, 0x2001), 10);
    QCOMPARE(controller()->eqGroupSegmentCount(5, 0x2021), 3);
    const auto& modes = controller()->modes(5);
    QVERIFY(!modes.empty());
    ValueRegistry* registry = modes.front()->registry();
    ValueGroup* group = registry->findGroup(0x2001);
    QVERIFY(group && registry->findGroup(0x2021));
    // The charts wait for their editors.
    QVERIFY(!curveOf(registry, 10));
    registry->makeEqViews();
    CurveView* curve = curveOf(registry, 10);
    QVERIFY(curve);

    // The chart as the editor shows it; a left drag of point 3.
    curve->resize(1200, 600);
    curve->setActive(true);
    curve->show();
    QApplication::processEvents();
    curve->relayout();
    const int writesBefore = rig.device().channelState(5).writeLog.size();
    EQPointView* handle = curve->pointViews()[3];
    eqtest::dragHandle(handle, Qt::LeftButton, {QPointF(15, -20), QPointF(30, -50)});
    const EQPointParams p = curve->points()[3];
    QVERIFY(p.gain > 0.0f);

    // The record of point 3: index 3, peaking, the frequency, gain Q20, Q Q24.
    QByteArray record = QByteArray::fromHex("0300 0200");
    const int32_t freq = int32_t(p.freq);
    const int32_t gainQ20 = int32_t(double(p.gain) * 1048576.0);
    const int32_t qQ24 = int32_t(double(p.q) * 16777216.0);
    for (int32_t w : {freq, gainQ20, qQ24})
        record.append(reinterpret_cast<const char*>(&w), 4);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(5).writeLog.size() > writesBefore, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(5).writeLog.last().bytes == record, 5000);
    const devsim::ValueWrite last = rig.device().channelState(5).writeLog.last();
    QCOMPARE(last.groupId, quint32(0x2001));
    QCOMPARE(last.modeKey, quint32(modes.front()->id()));

    // The device's block reads back as the same curve.
    const QByteArray deviceBlock =
        rig.device().channelState(5).values.value(qMakePair(quint32(modes.front()->id()), quint32(0x2001)));
    QCOMPARE(deviceBlock.size(), 172);
    ModeContext fresh(9, QStringLiteral("read"));
    QWidget* panel = EffectPanelRegistry::builder(0x2001)(5, fresh.registry());
    ValueGroup* readBack = fresh.registry()->findGroup(0x2001);
    QVERIFY(readBack);
    {
        GlobalModel::SendSuppressor quiet(controller());
        QVERIFY(readBack->fromBytes(deviceBlock));
    }
    // Its chart, made after the read, shows what was read.
    fresh.registry()->makeEqViews();
    CurveView* readCurve = curveOf(fresh.registry(), 10);
    QVERIFY(readCurve);
    for (int i = 0; i < 10; ++i) {
        const EQPointParams a = curve->points()[i];
        const EQPointParams b = readCurve->points()[i];
        QCOMPARE(b.freq, a.freq);
        QVERIFY(std::abs(b.gain - a.gain) < 1e-5f);
        QVERIFY(std::abs(b.q - a.q) < 1e-5f);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.enabled, a.enabled);
    }
    QCOMPARE(readBack->toBytes(), group->toBytes());
    delete panel;
    curve->hide();
}

QTEST_MAIN(TstEqPanelE2e)
#include "tst_eq_panel_e2e.moc"
