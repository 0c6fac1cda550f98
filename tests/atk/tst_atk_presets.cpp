/*
 * Loads preset resources into parameter groups and checks that they survive the round trip, decode
 * to the expected values and can be picked in the editor dialog. Bytes go from resource() through
 * fromBytes() into the group of a new node and come back through toBytes() for comparison. The
 * resources are there only once an editor has been created, so initTestCase(), which Qt Test runs
 * before the other slots, has to do that first.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkNodeParamEditDialog.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "support/AtkParamFixture.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "values/ValueGroupSnapshot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace atk;
using namespace atkfixture;

namespace {

// A file that is missing or cannot be opened yields an empty array, not an error. A caller has to
// test for that or compare with something known to be non-empty.
QByteArray resource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAtkPresets : public QObject
{
    Q_OBJECT
private slots:
    // Without this step resource() would come back empty in the tests below. The registration has
    // to outlast this graph and node, because later tests read presets with graphs of their own.
    void initTestCase()
    {
        // The editor code registers the preset resources when a dialog is first made.
        Graph g;
        auto node = g.ctx->createNode<AtkPlateReverbNode>();
        node->showEditor();
    }

    // The rows name 8 + 4 + 3 + 6 + 11 = 32 files, the count resourcesAreExactlyThePresets()
    // expects. A new preset needs a row here and a new count there.
    void everyResourceLoadsAndWritesBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<NodeMaker>("maker");
        QTest::addColumn<int>("type"); // DRC type in byte 70, or -1
        const NodeMaker drc = make<AtkDRCNode>();
        QTest::newRow("drc-limiter-10db.bin") << "drc-limiter-10db.bin" << drc << 0;
        QTest::newRow("drc-limiter-10db-drc.bin") << "drc-limiter-10db-drc.bin" << drc << 1;
        QTest::newRow("drc-compressor-10db@2_1.bin") << "drc-compressor-10db@2_1.bin" << drc << 0;
        QTest::newRow("drc-compressor-10db@2_1-drc.bin") << "drc-compressor-10db@2_1-drc.bin" << drc << 1;
        QTest::newRow("drc-limiter-10db-wdrc24.bin") << "drc-limiter-10db-wdrc24.bin" << drc << 2;
        QTest::newRow("drc-limiter-10db-drc24.bin") << "drc-limiter-10db-drc24.bin" << drc << 3;
        QTest::newRow("drc-compressor-10db@2_1-wdrc24.bin") << "drc-compressor-10db@2_1-wdrc24.bin" << drc << 2;
        QTest::newRow("drc-compressor-10db@2_1-drc24.bin") << "drc-compressor-10db@2_1-drc24.bin" << drc << 3;
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QString("preverb%1.bin").arg(i)))
                << QString("preverb%1.bin").arg(i) << make<AtkPlateReverbNode>() << -1;
        for (int i = 0; i < 3; ++i)
            QTest::newRow(qPrintable(QString("p360tfEffect%1.bin").arg(i)))
                << QString("p360tfEffect%1.bin").arg(i) << make<AtkPoint360TfNode>() << -1;
        for (int i = 1; i <= 6; ++i)
            QTest::newRow(qPrintable(QString("p_surEffect%1.bin").arg(i)))
                << QString("p_surEffect%1.bin").arg(i) << make<AtkSurroundEffectNode>() << -1;
        for (const char* voice : {"p_wawa", "p_male", "p_monster", "p_femail0", "p_femail1", "p_femail2", "p_duck",
                                  "p_minions", "p_robort", "p_aspirateaspirated", "p_melody"})
            QTest::newRow(voice) << QString("%1.bin").arg(voice) << make<AtkVoiceChangerNode>() << -1;
    }

    void everyResourceLoadsAndWritesBack()
    {
        QFETCH(QString, name);
        QFETCH(NodeMaker, maker);
        QFETCH(int, type);
        const QByteArray bytes = resource(":/res/templs/" + name);
        QVERIFY2(!bytes.isEmpty(), qPrintable(name));
        Graph g;
        std::shared_ptr<AtkNode> node = maker(g.ctx.get());
        QCOMPARE(g.mode->registry()->groups().size(), size_t(1));
        // The node just made has registered the single group, so front() needs no search.
        ValueGroup* group = g.mode->registry()->groups().front().get();
        QCOMPARE(bytes.size(), group->toBytes().size());
        QVERIFY(group->fromBytes(bytes));
        QByteArray expected = bytes;
        if (type == 0) {
            // The two WDRC presets hold stray bytes where the layout has no field (after their
            // three points, the unused float at 48 and bytes 68-69); those are written as zeros.
            expected.replace(32, 24, QByteArray(24, 0));
            expected.replace(68, 2, QByteArray(2, 0));
            // Confirms that the stray bytes are really present. If these presets were ever saved
            // in zeroed form, this line would fail and the exception could go.
            QVERIFY(expected != bytes);
        }
        QCOMPARE(group->toBytes().toHex(), expected.toHex());
        // Written again, the block reads back to the same values.
        QVERIFY(group->fromBytes(group->toBytes()));
        QCOMPARE(group->toBytes().toHex(), expected.toHex());
        // Reads the low two bits of the raw file byte, not the loaded value, so the row's type is
        // checked against the resource itself.
        if (type >= 0)
            QCOMPARE(int(uint8_t(bytes[70]) & 3), type);
    }

    // Counts the files directly in the folder. The load test opens each listed name, so the two
    // together show that no preset lacks a row.
    void resourcesAreExactlyThePresets()
    {
        QDir dir(":/res/templs");
        QCOMPARE(dir.entryList(QDir::Files).size(), 32);
    }

    // The expected curve runs one to one from (-90, -90) to (-10, -10) and then stays at -10 up to
    // 20. The size is compared first because QCOMPARE leaves the function on a mismatch, which
    // keeps the loop from indexing a shorter vector.
    void limiterDrcDecodes()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDRCNode>();
        AtkNodeWDRCParam* p = node->parameterSet();
        QVERIFY(p->valueGroup()->fromBytes(resource(":/res/templs/drc-limiter-10db-drc.bin")));
        QCOMPARE(static_cast<IntValue*>(p->field(AtkNodeWDRCParam::DrcType))->value(), 1);
        const std::vector<QPointF> points = p->curveView(1)->points();
        QCOMPARE(points.size(), size_t(3));
        const QPointF expected[] = {{-90, -90}, {-10, -10}, {20, -10}};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(std::abs(points[size_t(i)].x() - expected[i].x()) < 1e-4);
            QVERIFY(std::abs(points[size_t(i)].y() - expected[i].y()) < 1e-4);
        }
    }

    // The dialog is fetched after showEditor() has made it. Choosing an entry in the box is what
    // triggers the load; the test never calls fromBytes() itself.
    void choosingAPresetLoadsIt()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkVoiceChangerNode>();
        node->showEditor();
        auto* d = qobject_cast<AtkNodeParamEditDialog*>(node->dialog());
        QVERIFY(d);
        QComboBox* box = d->snapshot()->boxSnaps();
        ValueGroup* group = node->parameterSet()->valueGroup();
        box->setCurrentIndex(box->findText("duck"));
        QCOMPARE(group->toBytes(), resource(":/res/templs/p_duck.bin"));
        // "modulated" has no resource: nothing changes.
        const QByteArray before = group->toBytes();
        box->setCurrentIndex(box->findText("modulated"));
        QCOMPARE(group->toBytes(), before);
    }
};

QTEST_MAIN(TestAtkPresets)
#include "tst_atk_presets.moc"
