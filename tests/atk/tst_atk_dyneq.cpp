/*
 * Checks the parameter sets of the DynamicEQ and DynamicEQPro nodes against their stored byte
 * blocks. A case builds a graph, creates a node in it and moves data both ways: toBytes() gives
 * the block, put() patches it at a byte offset, and fromBytes() must either take the whole block
 * or refuse it and change nothing. Values are then read or set through typed field accessors to
 * see flag bits, item colours, editor views and the Pro thresholds react. For DynamicEQ the
 * controller version is put in the model before the node is created, since it selects the block
 * format.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeItemHooks.h"
#include "atk/AtkParamNodeKinds.h"
#include "comm/DeviceChannels.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace atk;
using namespace atkfixture;

namespace {

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// A graph whose controller reports version for the audio-toolkit channel.
struct VersionedGraph
{
    // The version is filed under the same channel that is made current, and both are in place
    // before a test creates its node, so the node's layout can depend on them.
    explicit VersionedGraph(const EQVer& version) : graph(&model)
    {
        model.setCurrentChannel(DeviceChannel::kAudioToolkit);
        model.versions()[DeviceChannel::kAudioToolkit] = version;
    }
    // Must stay above graph: members are built in declaration order and destroyed in reverse, and
    // graph is given this object's address.
    CtrlTestModel model;
    Graph graph;
};

// The cast is unchecked, so the index has to name a field that really is an IntValue. Pass the
// result of sectionField() or a known fixed index such as 0, the main bypass.
IntValue* intOf(AtkTableParam* p, int i)
{
    return static_cast<IntValue*>(p->field(i));
}

// Same contract as intOf(), for fields holding a DoubleValue; a wrong index is undefined behaviour
// and not a test failure.
DoubleValue* realOf(AtkTableParam* p, int i)
{
    return static_cast<DoubleValue*>(p->field(i));
}

// Keeps the last fill colour the node pushed, so a test can see whether the node is drawn as
// bypassed. The second colour is ignored.
class FakeItem : public AtkNodeItemHooks
{
public:
    void setColor(const QColor& f, const QColor&) override { fill = f; }
    QColor fill;
};

// The default one-section section record with the RMS time as given.
QByteArray defaultSection(const QByteArray& rms)
{
    // The record is 48 bytes. The offsets other tests patch follow from the order here: fc at 0, Q
    // at 4, gain at 8 (the first 0 of the four words), RMS time at 24 and ratio at 32. Only the
    // RMS time is a parameter, because its encoding is what differs between versions.
    return words({1000}) + f32(0.7f) + words({0, 2, 5, 300}) + rms + words({0}) + f32(1.0f) + f32(-90.3f) +
           words({0}) + zeros(4);
}

} // namespace

using D = AtkNodeDynamicEQParam;
using P = AtkNodeDynamicEQProParam;

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name, which reads them by column name with QFETCH.
class TestAtkDynEq : public QObject
{
    Q_OBJECT
private slots:
    // --- DynamicEQ over the versions ------------------------------------------

    void dynamicEqVersions_data()
    {
        QTest::addColumn<EQVer>("version");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("rmsBlocked");
        // A block has room for four section records whatever the section count: 4 + 4 * 48 = 196
        // bytes, then 8 closing bytes, 204 in all. With one section in use the first 52 bytes are
        // filled, so 144 zero bytes stand for the three unused records.
        const QByteArray tail = zeros(196 - 52) + QByteArray::fromHex("01000000 0100 0000");
        // The same 25 stored as an integer or as a float. Both take four bytes, so the block size
        // cannot tell them apart; flag 0x20 in the first word does, and it goes with the float
        // rows below.
        const QByteArray intRms = defaultSection(words({25}));
        const QByteArray floatRms = defaultSection(f32(25.0f));
        QTest::newRow("0.0.0.0") << EQVer{} << false << (words({0}) + intRms + tail) << false;
        QTest::newRow("1.0.0.0") << EQVer{1, 0, 0, 0} << true << (words({0}) + intRms + tail) << false;
        QTest::newRow("1.0.0.1") << EQVer{1, 0, 0, 1} << true << (words({0}) + intRms + tail) << true;
        QTest::newRow("1.0.0.2") << EQVer{1, 0, 0, 2} << false << (words({0x20}) + floatRms + tail) << false;
        QTest::newRow("1.0.0.3") << EQVer{1, 0, 0, 3} << false << (words({0x20}) + floatRms + tail) << true;
        QTest::newRow("2.0.0.0") << EQVer{2, 0, 0, 0} << false << (words({0x20}) + floatRms + tail) << false;
    }

    void dynamicEqVersions()
    {
        QFETCH(EQVer, version);
        QFETCH(bool, single);
        QFETCH(QByteArray, block);
        QFETCH(bool, rmsBlocked);
        VersionedGraph g(version);
        auto node = g.graph.ctx->createNode<AtkDynamicEQNode>(1);
        D* p = node->parameterSet();
        QCOMPARE(node->typeId(), 15);
        // The Pro node reports kind 9 as well; the type id, 15 here and 36 there, is what
        // separates the two.
        QCOMPARE(p->kindId(), 9);
        QCOMPARE(node->inputCount(), 2);
        QCOMPARE(node->inputFormat(1), kFormatS32);
        QCOMPARE(p->layout().singleBypass, single);
        QCOMPARE(p->fields().front().label, single ? "bypass" : "main bypass");
        // One section brings 15 fields. The layout without a single bypass has one more field in
        // front, the section's own bypass, so the totals are 18 and 19.
        QCOMPARE(p->fieldCount(), (single ? 3 : 4) + 15);
        const QByteArray image = p->valueGroup()->toBytes();
        QCOMPARE(image.size(), 204);
        QCOMPARE(image.toHex(' '), block.toHex(' '));

        // The defaults (DECAY, gain 0, ratio 1) read back as ENHANCE; the block stays.
        QVERIFY(p->valueGroup()->fromBytes(image));
        // The mode is not stored in the block but worked out from gain and ratio on reading, so a
        // default node does not keep its mode across a round trip. The bytes do survive, as both
        // modes write the same gain 0 and ratio 1.
        QCOMPARE(intOf(p, p->sectionField(0, D::EffectMode))->value(), 1);
        QCOMPARE(p->valueGroup()->toBytes(), image);

        // The editor: "RMS" detection offered or not, Bit Wide hidden.
        intOf(p, p->sectionField(0, D::DetectMode))->setValue(1);
        p->buildViews();
        auto* view = dynamic_cast<ComboBoxView*>(p->field(p->sectionField(0, D::DetectMode))->view());
        QVERIFY(view);
        // Single entries are enabled or disabled through the items of the box's model, so the
        // standard item model is needed to read that state.
        auto* model = qobject_cast<QStandardItemModel*>(view->comboBox()->model());
        QVERIFY(model);
        QCOMPARE(model->item(1)->isEnabled(), !rmsBlocked);
        QCOMPARE(intOf(p, p->sectionField(0, D::DetectMode))->value(), rmsBlocked ? 0 : 1);
        QVERIFY(p->field(p->bitWidthField())->view()->widget()->isHidden());
    }

    void floatRmsFlagRefusedOnOldVersions()
    {
        VersionedGraph g(EQVer{1, 0, 0, 1});
        auto node = g.graph.ctx->createNode<AtkDynamicEQNode>(1);
        D* p = node->parameterSet();
        // A value away from its default makes a refused read that resets the fields visible, not
        // only one that applies the image.
        realOf(p, p->sectionField(0, D::Q))->setValue(2.0);
        const QByteArray before = p->valueGroup()->toBytes();
        QByteArray image = before;
        put(image, 0, words({0x21}));
        put(image, 4, words({500}));
        QVERIFY(!p->valueGroup()->fromBytes(image));
        // All or nothing: neither the bypass nor the fc before the check changed.
        QCOMPARE(p->valueGroup()->toBytes(), before);
        QCOMPARE(intOf(p, 0)->value(), 0);
    }

    void dynamicEqRefusals_data()
    {
        QTest::addColumn<int>("sections");
        QTest::addColumn<QByteArray>("image");
        // The images come from real nodes of the version the test uses, so the float flag matches
        // and each row is refused for its own defect. The column holds the section count of the
        // node that reads the image.
        VersionedGraph g(EQVer{1, 0, 0, 2});
        auto n1 = g.graph.ctx->createNode<AtkDynamicEQNode>(1);
        auto n2 = g.graph.ctx->createNode<AtkDynamicEQNode>(2);
        const QByteArray one = n1->parameterSet()->valueGroup()->toBytes();
        const QByteArray two = n2->parameterSet()->valueGroup()->toBytes();
        // One byte short of the fixed 204.
        QTest::newRow("203 bytes") << 1 << one.left(203);
        QTest::newRow("empty") << 1 << QByteArray();
        QTest::newRow("count 1 for two sections") << 2 << one;
        QTest::newRow("count 2 for one section") << 1 << two;
        QByteArray nanGain = two;
        // 4 + 48 + 8 is the gain of the second record. The first record is good by then, so a
        // reader that applied sections as it went would already have changed the first one.
        put(nanGain, 4 + 48 + 8, f32(std::numeric_limits<float>::quiet_NaN()));
        QTest::newRow("NaN gain in section 1") << 2 << nanGain;
        QByteArray nanQ = two;
        put(nanQ, 4 + 4, f32(std::numeric_limits<float>::infinity()));
        QTest::newRow("infinite Q") << 2 << nanQ;
    }

    void dynamicEqRefusals()
    {
        QFETCH(int, sections);
        QFETCH(QByteArray, image);
        VersionedGraph g(EQVer{1, 0, 0, 2});
        auto node = g.graph.ctx->createNode<AtkDynamicEQNode>(sections);
        D* p = node->parameterSet();
        // The images carry the default fc of 1000, so 777 surviving proves that nothing of a
        // refused image was applied.
        intOf(p, p->sectionField(0, D::Fc))->setValue(777);
        const QByteArray before = p->valueGroup()->toBytes();
        QVERIFY(!p->valueGroup()->fromBytes(image));
        QCOMPARE(p->valueGroup()->toBytes(), before);
        QCOMPARE(intOf(p, p->sectionField(0, D::Fc))->value(), 777);
    }

    // The sign of the gain decides when it is not zero: 2 / 0.3 is enhance and -5 / 0.5 is decay
    // whatever the ratio suggests. At gain 0 the ratio decides, so 0 / 4 is decay, while the
    // default 0 / 1 counts as enhance.
    void effectModeIsInferred_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<int>("mode");
        QTest::newRow("-5 / 0.5: decay") << -5.0f << 0.5f << 0;
        QTest::newRow("3 / 1: enhance") << 3.0f << 1.0f << 1;
        QTest::newRow("0 / 4: decay") << 0.0f << 4.0f << 0;
        QTest::newRow("2 / 0.3: enhance") << 2.0f << 0.3f << 1;
    }

    void effectModeIsInferred()
    {
        QFETCH(float, gain);
        QFETCH(float, ratio);
        QFETCH(int, mode);
        Graph g;
        auto node = g.ctx->createNode<AtkDynamicEQNode>(1);
        D* p = node->parameterSet();
        QByteArray image = p->valueGroup()->toBytes();
        // Gain and ratio sit at offsets 8 and 32 of the first record, which starts after the
        // 4-byte flag word.
        put(image, 4 + 8, f32(gain));
        put(image, 4 + 32, f32(ratio));
        QVERIFY(p->valueGroup()->fromBytes(image));
        QCOMPARE(intOf(p, p->sectionField(0, D::EffectMode))->value(), mode);
        // Each mode has its own gain and ratio fields, yet the block has one slot for each.
        // Reading must fill the pair of the inferred mode, and writing must take that same pair,
        // or the final byte comparison fails.
        const D::SectionField g1 = mode ? D::EnhanceGain : D::DecayGain;
        const D::SectionField r1 = mode ? D::EnhanceRatio : D::DecayRatio;
        QCOMPARE(realOf(p, p->sectionField(0, g1))->value(), double(gain));
        // The float is widened for the comparison: 0.3f as a double is not 0.3, and a double
        // literal would not match.
        QCOMPARE(realOf(p, p->sectionField(0, r1))->value(), double(ratio));
        QCOMPARE(p->valueGroup()->toBytes(), image);
    }

    void sectionBypassesAreFlagBits()
    {
        VersionedGraph g(EQVer{1, 0, 0, 2});
        auto node = g.graph.ctx->createNode<AtkDynamicEQNode>(2);
        D* p = node->parameterSet();
        // The label is a pattern and the section index travels separately in arg1, counted from 0.
        QCOMPARE(p->fields()[1].label, "section %1 bypass");
        QCOMPARE(p->fields()[1].arg1, 0);
        QCOMPARE(p->fields()[2].arg1, 1);
        FakeItem item;
        node->setItem(&item);
        intOf(p, p->sectionBypassField(1))->setValue(1);
        // Bit 0 is the main bypass and bit n + 1 that of section n, so section 1 gives 0x04. A
        // bypassed section does not count as a bypassed node, which the next check confirms.
        QCOMPARE(p->valueGroup()->toBytes().left(4), words({0x20 | 0x04}));
        QVERIFY(!p->isBypassed());
        intOf(p, 0)->setValue(1);
        QVERIFY(p->isBypassed());
        QCOMPARE(item.fill, QColor(246, 246, 246));
        QCOMPARE(p->valueGroup()->toBytes().left(4), words({0x20 | 0x04 | 0x01}));

        QByteArray image = p->valueGroup()->toBytes();
        // This word swaps section 1's bypass for section 0's and clears the main one, so all three
        // fields have to change. The item colour must follow as well, though the change comes from
        // a block and not from a setter.
        put(image, 0, words({0x20 | 0x02}));
        QVERIFY(p->valueGroup()->fromBytes(image));
        QCOMPARE(intOf(p, 0)->value(), 0);
        QCOMPARE(intOf(p, p->sectionBypassField(0))->value(), 1);
        QCOMPARE(intOf(p, p->sectionBypassField(1))->value(), 0);
        QCOMPARE(item.fill, QColor(237, 245, 255));
        // The item is a local declared after the node and dies first, so the node has to let go of
        // the pointer before the scope ends.
        node->setItem(nullptr);
    }

    // A count outside the range is pulled to the nearest bound, not refused: DynamicEQ takes 1 to
    // 2 sections and the Pro node 1 to 4.
    void sectionCountIsBounded()
    {
        Graph g;
        QCOMPARE(g.ctx->createNode<AtkDynamicEQNode>(5)->parameterSet()->sections(), 2);
        QCOMPARE(g.ctx->createNode<AtkDynamicEQNode>(0)->parameterSet()->sections(), 1);
        QCOMPARE(g.ctx->createNode<AtkDynamicEQProNode>(9)->parameterSet()->sections(), 4);
        QCOMPARE(g.ctx->createNode<AtkDynamicEQProNode>(-1)->parameterSet()->sections(), 1);
    }

    void editorRules()
    {
        // Takes the place of the message boxes and records them, so the refusals below neither
        // block the test nor go unseen.
        ScriptedPrompt prompt;
        VersionedGraph g(EQVer{1, 0, 0, 2});
        auto node = g.graph.ctx->createNode<AtkDynamicEQNode>(1);
        D* p = node->parameterSet();
        p->buildViews();
        auto widgetOf = [p](D::SectionField f) { return p->field(p->sectionField(0, f))->view()->widget(); };
        // DECAY at first: decay rows shown, enhance rows hidden.
        QVERIFY(widgetOf(D::EnhanceGain)->isHidden());
        QVERIFY(!widgetOf(D::DecayGain)->isHidden());
        intOf(p, p->sectionField(0, D::EffectMode))->setValue(1);
        QVERIFY(!widgetOf(D::EnhanceRatio)->isHidden());
        QVERIFY(widgetOf(D::DecayRatio)->isHidden());
        // RMS time only while detecting RMS.
        QVERIFY(!widgetOf(D::RmsTime)->isEnabled());
        intOf(p, p->sectionField(0, D::DetectMode))->setValue(1);
        QVERIFY(widgetOf(D::RmsTime)->isEnabled());

        // The noise-gate threshold must stay below the threshold.
        realOf(p, p->sectionField(0, D::Threshold))->setValue(-20);
        auto* ngView = dynamic_cast<DoubleValueView*>(p->field(p->sectionField(0, D::NoiseGateThreshold))->view());
        QVERIFY(ngView);
        // -10 is not below the threshold of -20, so the edit is undone and the default -90.3
        // stays. The single recorded message also shows that undoing the edit raises no second
        // one.
        ngView->spinBox()->setValue(-10);
        QCOMPARE(realOf(p, p->sectionField(0, D::NoiseGateThreshold))->value(), -90.3);
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().at(0).title, QString("invalid value"));
        QCOMPARE(prompt.asks().at(0).text, QString("noisegate_threshold should smaller than threshold"));
        ngView->spinBox()->setValue(-30);
        QCOMPARE(realOf(p, p->sectionField(0, D::NoiseGateThreshold))->value(), -30.0);
        auto* thView = dynamic_cast<DoubleValueView*>(p->field(p->sectionField(0, D::Threshold))->view());
        // The rule holds from the other side too: -40 would put the threshold under the noise
        // gate's -30, so it returns to -20 with a second message.
        thView->spinBox()->setValue(-40);
        QCOMPARE(realOf(p, p->sectionField(0, D::Threshold))->value(), -20.0);
        QCOMPARE(prompt.asks().size(), 2);
    }

    // --- DynamicEQPro ----------------------------------------------------------

    void dynamicEqProDefaults()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDynamicEQProNode>(1);
        P* p = node->parameterSet();
        QCOMPARE(node->typeId(), 36);
        QCOMPARE(p->kindId(), 9);
        // The Pro block is 8 header bytes plus four records of 28, 120 in all. One section fills
        // the first 36 bytes and the rest stays zero.
        const QByteArray expected = QByteArray::fromHex("00000000 01000000 e8030000 3333333f 00000000 0500 2c01"
                                                        "000020c1 00000000 02 01 0000") + zeros(120 - 36);
        QCOMPARE(p->valueGroup()->toBytes().toHex(' '), expected.toHex(' '));
        QVERIFY(p->valueGroup()->fromBytes(expected));
        QCOMPARE(p->valueGroup()->toBytes(), expected);
        QCOMPARE(p->interlockRuns(), 0);

        auto four = g.ctx->createNode<AtkDynamicEQProNode>(4);
        const QByteArray image = four->parameterSet()->valueGroup()->toBytes();
        QCOMPARE(image.size(), 120);
        QCOMPARE(image.mid(4, 4), words({4}));
        // The fourth record starts at 8 + 3 * 28 = 92 and holds the default fc, so with four
        // sections the last slot is filled rather than zero.
        QCOMPARE(image.mid(8 + 3 * 28, 4), words({1000}));
    }

    void dynamicEqProParse()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDynamicEQProNode>(1);
        P* p = node->parameterSet();
        QByteArray image = p->valueGroup()->toBytes();
        put(image, 0, words({1}));
        // Attack and release are 16-bit values at offsets 12 and 14 of the record, while type and
        // enable are single bytes at 24 and 25.
        put(image, 8 + 12, QByteArray::fromHex("ffff 0200"));
        put(image, 8 + 24, QByteArray::fromHex("04 00"));
        QVERIFY(p->valueGroup()->fromBytes(image));
        QVERIFY(p->isBypassed());
        QCOMPARE(intOf(p, p->sectionField(0, P::Attack))->value(), -1); // sign-extended
        QCOMPARE(intOf(p, p->sectionField(0, P::Release))->value(), 2);
        QCOMPARE(intOf(p, p->sectionField(0, P::Type))->value(), 4);
        QCOMPARE(intOf(p, p->sectionField(0, P::Enable))->value(), 0);

        const QByteArray before = p->valueGroup()->toBytes();
        auto two = g.ctx->createNode<AtkDynamicEQProNode>(2);
        QVERIFY(!p->valueGroup()->fromBytes(two->parameterSet()->valueGroup()->toBytes()));
        QVERIFY(!p->valueGroup()->fromBytes(before.left(119)));
        QByteArray nan = before;
        // The bypass is cleared in the bad image because the node has it set; a partial read would
        // then show in the final comparison.
        put(nan, 0, words({0}));
        put(nan, 8 + 20, f32(std::numeric_limits<float>::quiet_NaN()));
        QVERIFY(!p->valueGroup()->fromBytes(nan));
        QCOMPARE(p->valueGroup()->toBytes(), before);
    }

    void storedValuesPassNoInterlock()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDynamicEQProNode>(1);
        P* p = node->parameterSet();
        QByteArray image = p->valueGroup()->toBytes();
        // High minus low is 0 - (-10) = 10, so a gain of 15 breaks the rule that edits are held
        // to. A stored block is taken as it is, without correction.
        put(image, 8 + 8, f32(15.0f)); // gain above high - low
        QVERIFY(p->valueGroup()->fromBytes(image));
        QCOMPARE(realOf(p, p->sectionField(0, P::Gain))->value(), 15.0);
        QCOMPARE(realOf(p, p->sectionField(0, P::LowThreshold))->value(), -10.0);
        QCOMPARE(p->interlockRuns(), 0);
    }

    void interlock_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("low");
        QTest::addColumn<float>("high");
        QTest::addColumn<int>("changed");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("expectGain");
        QTest::addColumn<double>("expectLow");
        QTest::addColumn<double>("expectHigh");
        // Low at -5 passes high at -10, so high becomes low + 0.1 = -4.9 and the gain shrinks to
        // that gap.
        QTest::newRow("low up past high: high follows, gain shrinks")
            << 5.0f << -20.0f << -10.0f << int(P::LowThreshold) << -5.0 << 0.1 << -5.0 << -4.9;
        // The gap of 5 is too small for gain 10. High may rise to low + gain = 0, so low stays.
        QTest::newRow("gain past the gap, high below 0: high moves")
            << 0.0f << -10.0f << -5.0f << int(P::Gain) << 10.0 << 10.0 << -10.0 << 0.0;
        // High would have to reach -10 + 15 = 5, above 0, so low drops to high - gain = -15
        // instead.
        QTest::newRow("gain past the gap, high at 0: low moves")
            << 0.0f << -10.0f << 0.0f << int(P::Gain) << 15.0 << 15.0 << -15.0 << 0.0;
        QTest::newRow("high down past low: low follows")
            << 2.0f << -10.0f << 0.0f << int(P::HighThreshold) << -12.0 << 0.1 << -12.1 << -12.0;
        QTest::newRow("inside the gap: nothing moves")
            << 2.0f << -10.0f << 0.0f << int(P::Gain) << 5.0 << 5.0 << -10.0 << 0.0;
    }

    void interlock()
    {
        QFETCH(float, gain);
        QFETCH(float, low);
        QFETCH(float, high);
        QFETCH(int, changed);
        QFETCH(double, to);
        QFETCH(double, expectGain);
        QFETCH(double, expectLow);
        QFETCH(double, expectHigh);
        Graph g;
        auto node = g.ctx->createNode<AtkDynamicEQProNode>(1);
        P* p = node->parameterSet();
        QByteArray image = p->valueGroup()->toBytes();
        put(image, 8 + 8, f32(gain));
        put(image, 8 + 16, f32(low));
        put(image, 8 + 20, f32(high));
        // The start values go in as a block since reading one does not run the interlock. Setting
        // them one by one would shift them and spoil the run count. They are whole numbers, so
        // float storage loses nothing.
        QVERIFY(p->valueGroup()->fromBytes(image));
        realOf(p, p->sectionField(0, P::SectionField(changed)))->setValue(to);
        // Double arithmetic: 0.1 comes out as 0.09999999999999964.
        QVERIFY(std::abs(realOf(p, p->sectionField(0, P::Gain))->value() - expectGain) < 1e-9);
        QVERIFY(std::abs(realOf(p, p->sectionField(0, P::LowThreshold))->value() - expectLow) < 1e-9);
        QVERIFY(std::abs(realOf(p, p->sectionField(0, P::HighThreshold))->value() - expectHigh) < 1e-9);
        QCOMPARE(p->interlockRuns(), 1); // its own changes do not re-enter it
    }
};

// Supplies main() with a QApplication, which the views need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAtkDynEq)
#include "tst_atk_dyneq.moc"
