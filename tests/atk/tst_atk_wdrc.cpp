/*
 * Checks how the DRC node's parameter set turns its fields and curve into a 72-byte block and
 * back. The toolkit version known to the model when the node is created decides the starting type,
 * the types offered and how the rms time is stored. Blocks go in through the value group's
 * fromBytes, which refuses a bad block without changing the state, and come out through toBytes.
 * Rig builds the model, graph and node in that order, so version and connection must be chosen in
 * its constructor.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "comm/DeviceChannels.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace atk;
using namespace atkfixture;
using W = AtkNodeWDRCParam;

namespace {

// The stored preset "limiter -10db(DRC)" and its DRC24 counterpart, as the device takes them.
const QByteArray kLimiterDrc = QByteArray::fromHex(
    "000000006400c8009a99993e9a99993e9a99a0429a99a0429a99dc429a99a042000000000000000000000000000000000000000000000000"
    "00000000000000000319000100000100");
const QByteArray kLimiterDrc24 = QByteArray::fromHex(
    "010000006400c8000ad7c3bf0ad7c3bf527800435278004352781e4352780043000000000000000000000000000000000000000000000000"
    "00000024000000000319000100000300");

struct Rig
{
    explicit Rig(const EQVer& version, bool online = false) : graph(&model)
    {
        model.setCurrentChannel(DeviceChannel::kAudioToolkit);
        // Set before createNode, because the new node takes its type and rms encoding from this
        // version.
        model.versions()[DeviceChannel::kAudioToolkit] = version;
        if (online)
            model.openAndHold(DeviceChannel::kAudioToolkit);
        node = graph.ctx->createNode<AtkDRCNode>();
        p = node->parameterSet();
    }
    IntValue* intField(int i) const { return static_cast<IntValue*>(p->field(i)); }
    DoubleValue* realField(int i) const { return static_cast<DoubleValue*>(p->field(i)); }
    QComboBox* combo(int i) const { return dynamic_cast<ComboBoxView*>(p->field(i)->view())->comboBox(); }
    // Choices that are not offered stay in the list as disabled items, so the flags are read from
    // the item model. With another kind of model the loop does not run and the result is empty.
    QStringList enabledItems(int i) const
    {
        QStringList out;
        auto* m = qobject_cast<QStandardItemModel*>(combo(i)->model());
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->item(r)->isEnabled())
                out << m->item(r)->text();
        return out;
    }
    // Layout as the tests use it: points as x, y float pairs from byte 8, float rms time at 48,
    // input gain at 56, point count at 64, rms time as a byte at 65, type at 70.
    QByteArray image() const { return p->valueGroup()->toBytes(); }
    int stackPage() const { return p->stack()->currentIndex(); }

    // Declared first because graph is given its address; members are destroyed in reverse order,
    // so the model goes last.
    CtrlTestModel model;
    Graph graph;
    std::shared_ptr<AtkDRCNode> node;
    W* p = nullptr;
};

bool near(const QPointF& a, const QPointF& b)
{
    // Points are stored as floats with an offset added, so taking the offset off again leaves
    // small rounding errors.
    return std::abs(a.x() - b.x()) < 1e-4 && std::abs(a.y() - b.y()) < 1e-4;
}

} // namespace

class TestAtkWdrc : public QObject
{
    Q_OBJECT
private slots:
    void versions_data()
    {
        QTest::addColumn<EQVer>("version");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("floatRms");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("0.0.0.0") << EQVer{} << 1 << false << QStringList{"WDRC", "DRC"};
        QTest::newRow("1.0.0.1") << EQVer{1, 0, 0, 1} << 3 << false << QStringList{"WDRC24", "DRC24"};
        QTest::newRow("1.0.0.2") << EQVer{1, 0, 0, 2} << 1 << true << QStringList{"DRC"};
        QTest::newRow("1.0.0.3") << EQVer{1, 0, 0, 3} << 3 << true << QStringList{"DRC24"};
        QTest::newRow("0.9.0.0 as 0.0.0.0") << EQVer{0, 9, 0, 0} << 1 << false << QStringList{"WDRC", "DRC"};
        QTest::newRow("1.1.0.0 as 1.0.0.2") << EQVer{1, 1, 0, 0} << 1 << true << QStringList{"DRC"};
    }

    void versions()
    {
        QFETCH(EQVer, version);
        QFETCH(int, type);
        QFETCH(bool, floatRms);
        QFETCH(QStringList, offered);
        Rig rig(version);
        QCOMPARE(rig.node->typeId(), 4);
        QCOMPARE(rig.p->kindId(), 3);
        QCOMPARE(rig.intField(W::DrcType)->value(), type);
        const QByteArray block = rig.image();
        QCOMPARE(block.size(), 72);
        QCOMPARE(int(uint8_t(block[70])), type);
        QCOMPARE(int(uint8_t(block[64])), 3);
        QCOMPARE(block.mid(48, 4), floatRms ? f32(25.0f) : QByteArray(4, 0));
        QCOMPARE(int(uint8_t(block[65])), floatRms ? 0 : 25);
        QCOMPARE(rig.stackPage(), type);
        rig.p->buildViews();
        QCOMPARE(rig.enabledItems(W::DrcType), offered);
        if (type == 3) {
            // With DRC24 the RMS item is disabled and the value is 0, which is PEAK.
            QCOMPARE(rig.enabledItems(W::DetectMode), QStringList{"PEAK"});
            QCOMPARE(rig.intField(W::DetectMode)->value(), 0);
        }
    }

    void offlineDefaultBlock()
    {
        Rig rig(EQVer{});
        const QByteArray expected =
            QByteArray::fromHex("000000006400c8009a99993e9a99993e33335d4233335d429a99dc429a99dc42") + QByteArray(32, 0) +
            QByteArray::fromHex("0319000100000100");
        QCOMPARE(rig.image().toHex(' '), expected.toHex(' '));
        QCOMPARE(rig.p->valueGroup()->values().size(), size_t(9 + 4));
    }

    void presetsDecode()
    {
        Rig rig(EQVer{});
        QVERIFY(rig.p->valueGroup()->fromBytes(kLimiterDrc));
        QCOMPARE(rig.intField(W::DrcType)->value(), 1);
        const std::vector<QPointF> points = rig.p->curveView(1)->points();
        QCOMPARE(points.size(), size_t(3));
        QVERIFY(near(points[0], {-90, -90}));
        QVERIFY(near(points[1], {-10, -10}));
        QVERIFY(near(points[2], {20, -10}));
        QCOMPARE(rig.intField(W::AttackTime)->value(), 100);
        QCOMPARE(rig.intField(W::ReleaseTime)->value(), 200);
        QCOMPARE(rig.realField(W::RmsTime)->value(), 25.0);
        QCOMPARE(rig.intField(W::DetectMode)->value(), 0);
        QCOMPARE(rig.intField(W::Precision)->value(), 1);
        QCOMPARE(rig.intField(W::Bypass)->value(), 0);
        QCOMPARE(rig.image(), kLimiterDrc);

        // Offline with no editor shown, the other family loads too.
        QVERIFY(rig.p->valueGroup()->fromBytes(kLimiterDrc24));
        QCOMPARE(rig.intField(W::DrcType)->value(), 3);
        QCOMPARE(rig.stackPage(), 3);
        // The points land in the curve of the loaded type, so curve 3 is read here; this one
        // starts at -140 instead of -90.
        const std::vector<QPointF> p24 = rig.p->curveView(3)->points();
        QCOMPARE(p24.size(), size_t(3));
        QVERIFY(near(p24[0], {-140, -140}));
        QVERIFY(near(p24[2], {20, -10}));
        QCOMPARE(rig.intField(W::Bypass)->value(), 1);
        QVERIFY(rig.p->isBypassed());
    }

    void storedPointsCarryTheTypeOffset()
    {
        Rig rig(EQVer{});
        rig.p->curveView(1)->setPoints({{-90, -90}, {20, 20}});
        // For type 1 the offset is 90.3, so -90 is stored as 0.3 on both axes.
        QCOMPARE(rig.image().mid(8, 8), f32(0.3f) + f32(0.3f));
        rig.intField(W::DrcType)->setValue(3);
        rig.p->curveView(3)->setPoints({{-140, 20}, {20, 20}});
        // For type 3 the offset is 138.47: -140 becomes -1.53 and 20 becomes 158.47.
        QCOMPARE(rig.image().mid(8, 8), f32(float(-140 + 138.47)) + f32(float(20 + 138.47)));
        QCOMPARE(rig.image().mid(8, 8), QByteArray::fromHex("0ad7c3bf 52781e43"));
    }

    void familyCheck_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("editorShown");
        QTest::addColumn<bool>("importing");
        QTest::addColumn<bool>("otherFamilyLoads");
        // Types 1 and 3 belong to different families. Among these rows a block of the other family
        // loads in this one alone: no device open, no editor built and no import under way.
        QTest::newRow("offline") << false << false << false << true;
        QTest::newRow("offline, importing") << false << false << true << false;
        QTest::newRow("offline, editor restricts types") << false << true << false << false;
        QTest::newRow("online") << true << false << false << false;
        QTest::newRow("online, editor shown") << true << true << false << false;
    }

    void familyCheck()
    {
        QFETCH(bool, online);
        QFETCH(bool, editorShown);
        QFETCH(bool, importing);
        QFETCH(bool, otherFamilyLoads);
        Rig rig(EQVer{}, online);
        if (editorShown)
            rig.p->buildViews();
        rig.p->valueGroup()->setImporting(importing);
        const QByteArray before = rig.image();
        QCOMPARE(rig.p->valueGroup()->fromBytes(kLimiterDrc24), otherFamilyLoads);
        if (!otherFamilyLoads) {
            QCOMPARE(rig.image(), before);
            // The refused block carries bypass 1, as presetsDecode shows, so 0 means its bypass
            // was not applied either.
            QCOMPARE(rig.intField(W::Bypass)->value(), 0);
        }
        // The same family always loads.
        if (!otherFamilyLoads)
            QVERIFY(rig.p->valueGroup()->fromBytes(kLimiterDrc));
        rig.p->valueGroup()->setImporting(false);
    }

    void refusedBlocksChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("block");
        QByteArray floatRms = kLimiterDrc;
        put(floatRms, 65, QByteArray(1, 0));
        put(floatRms, 48, f32(0.5f));
        QTest::newRow("float rms time below 1.0.0.2") << floatRms;
        QTest::newRow("71 bytes") << kLimiterDrc.left(71);
        QByteArray onePoint = kLimiterDrc;
        // The point count lives in byte 64; a curve needs at least two points.
        onePoint[64] = 1;
        QTest::newRow("one point") << onePoint;
        QByteArray noPoint = kLimiterDrc;
        noPoint[64] = 0;
        QTest::newRow("no point") << noPoint;
        QByteArray nanGain = kLimiterDrc;
        put(nanGain, 56, f32(std::numeric_limits<float>::quiet_NaN()));
        QTest::newRow("NaN input gain") << nanGain;
        QByteArray nanPoint = kLimiterDrc;
        // Byte 12 is the y value of the first point, four bytes after its x at 8. Infinity is
        // refused just as NaN is.
        put(nanPoint, 12, f32(std::numeric_limits<float>::infinity()));
        QTest::newRow("infinite point") << nanPoint;
    }

    void refusedBlocksChangeNothing()
    {
        QFETCH(QByteArray, block);
        Rig rig(EQVer{});
        // Differs from the attack time of 100 in the blocks, so a partly applied block would show.
        rig.intField(W::AttackTime)->setValue(7);
        const QByteArray before = rig.image();
        QVERIFY(!rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.image(), before);
        QCOMPARE(rig.intField(W::AttackTime)->value(), 7);
    }

    void rmsTimeEncodings()
    {
        Rig rig(EQVer{1, 0, 0, 2});
        QByteArray block = rig.image();
        put(block, 48, f32(0.5f));
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.realField(W::RmsTime)->value(), 0.5);
        // Byte and float both 0: the rms time stays.
        put(block, 48, f32(0.0f));
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.realField(W::RmsTime)->value(), 0.5);
        // With the float still 0, a non-zero byte is read as the rms time, even though this
        // version itself writes the float.
        block[65] = 9;
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.realField(W::RmsTime)->value(), 9.0);
    }

    void aSixthPointIsKeptButNotShown()
    {
        Rig rig(EQVer{});
        QByteArray block = kLimiterDrc;
        // Six points: (0.3 .. 110.3) spread out, the sixth at 48.
        const float xs[6] = {0.3f, 20.3f, 40.3f, 60.3f, 80.3f, 110.3f};
        for (int i = 0; i < 6; ++i)
            put(block, 8 + 8 * i, f32(xs[i]) + f32(xs[i]));
        block[64] = 6;
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.p->curveView(1)->points().size(), size_t(5));
        QCOMPARE(rig.image(), block);
        // A count above six reads six.
        block[64] = char(200);
        // Where char is signed, 200 turns negative, so the count has to be read as unsigned before
        // it is limited to six.
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QCOMPARE(rig.p->curveView(1)->points().size(), size_t(5));
        QCOMPARE(int(uint8_t(rig.image()[64])), 6);
    }

    void restrictionFollowsTheType()
    {
        Rig rig(EQVer{1, 0, 0, 1});
        rig.p->buildViews();
        QCOMPARE(rig.enabledItems(W::DrcType), (QStringList{"WDRC24", "DRC24"}));
        // Setting the value in code may cross into the other family; the list of offered types
        // then moves with it.
        rig.intField(W::DrcType)->setValue(1);
        QCOMPARE(rig.enabledItems(W::DrcType), (QStringList{"WDRC", "DRC"}));
        QCOMPARE(rig.enabledItems(W::DetectMode), (QStringList{"PEAK", "RMS"}));
        QCOMPARE(rig.stackPage(), 1);
        // The rms row follows detect mode.
        QWidget* rms = rig.p->field(W::RmsTime)->view()->widget();
        QVERIFY(!rms->isEnabled());
        rig.intField(W::DetectMode)->setValue(1);
        QVERIFY(rms->isEnabled());
    }

    void aCurveEditSendsTheBlock()
    {
        Rig rig(EQVer{}, true);
        // Creating the node online may already have queued commands, so the test counts from here.
        const size_t before = rig.model.pendingCommands().size();
        ui::WdrcConfigView* view = rig.p->curveView(1);
        view->setPoints({{-90, -90}, {-20, -20}, {20, -20}});
        // Running the callbacks by hand plays the part of a user's edit in the curve view.
        for (auto& callback : view->changeCallbacks)
            callback();
        QCOMPARE(rig.model.pendingCommands().size(), before + 1);
        // The payload puts 8 bytes ahead of the block, so the comparison starts after them.
        QCOMPARE(payloadOf(rig.model.pendingCommands().back().cmd).mid(8), rig.image());
        QCOMPARE(int(uint8_t(rig.image()[64])), 3);
    }

    void destroyingTheNodeWithItsEditor()
    {
        Rig rig(EQVer{});
        rig.p->buildViews();
        QPointer<QWidget> editor = rig.p->editorWidget();
        QVERIFY(editor);
        rig.graph.ctx->removeNode(rig.node);
        // Drops the last reference, which destroys the node; p was taken from it and must not be
        // used from here on.
        rig.node.reset();
        QVERIFY(editor.isNull());
        QVERIFY(rig.graph.mode->registry()->groups().empty());
    }
};

QTEST_MAIN(TestAtkWdrc)
#include "tst_atk_wdrc.moc"
