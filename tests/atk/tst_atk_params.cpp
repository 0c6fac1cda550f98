/*
 * Builds toolkit nodes in a test graph and checks the parameter set behind them: its byte block,
 * editor rows, bypass colours and queued device writes. A Graph supplies the context that creates
 * nodes, and a node's parameter set exposes a ValueGroup whose toBytes() and fromBytes() are the
 * main probe. A field's setValue() shows up in that block, in the item's colours when it is the
 * bypass, and as a pending command when the model's channel is open. Tests with a CtrlTestModel
 * declare it before the Graph, so the graph is torn down first.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeItemHooks.h"
#include "atk/AtkParamNodeKinds.h"
#include "atk/params/AtkNodeParam.h"
#include "comm/CommCmd.h"
#include "comm/DeviceChannels.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>

using namespace atk;
using namespace atkfixture;

namespace {

// Records what the model asks of the node's item.
class FakeItem : public AtkNodeItemHooks
{
public:
    // Counts the call even when the colours equal the last ones, so a test can tell a repeated
    // recolouring from none at all. Until the first call both colours are default, invalid QColor
    // objects.
    void setColor(const QColor& f, const QColor& b) override
    {
        fill = f;
        border = b;
        ++calls;
    }
    QColor fill, border;
    int calls = 0;
};

} // namespace

// Makes the enum usable as a test data column, whose cells travel through Qt's metatype system;
// channelSwapPortsFollowTheWidth_data() relies on it. The macro has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(atk::AtkSampleFormat)

class TestAtkParams : public QObject
{
    Q_OBJECT
private slots:
    // Apart from the last word of the two pass rows, each field in "other" differs from its
    // default, so a field that fromBytes() left alone would show up in the round trip of kinds().
    void kinds_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("kindId");
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QByteArray>("other");

        QTest::newRow("reverb") << maker<AtkReverbNode>() << 9 << 4
            << words({0, 20, 130, 100, 6000, 100, 240, 150, 0, 150, 10, 20, 60, 0, 10000, 500, 0, 800})
            << words({1, 0, 300, 0, 100, 5, 50, -1000, 100, 0, -100, 0, 100, 100, 18000, 11000, 80, 10000});
        QTest::newRow("delayp") << maker<AtkDelaypNode>() << 11 << 5 << words({0, 10, 160}) << words({1, 3000, 0});
        QTest::newRow("plate reverb") << maker<AtkPlateReverbNode>() << 12 << 6
            << words({0, 100, 70, 0, 12200, 33, 60, 26, 1, 100}) << words({1, 300, 0, 50, 0, 100, 0, 100, 0, 5});
        // Written with hex() because the block mixes field widths: three groups of four bytes and
        // five of two make 22 bytes, which four-byte words cannot express.
        QTest::newRow("filter reverb") << maker<AtkFilterReverbNode>() << 13 << 7
            << hex("00000000 82000000 14000000 3c00 3c00 6400 6842 8200")
            << hex("01000000 2c010000 00000000 6400 0000 0000 5046 0100");
        QTest::newRow("echo") << maker<AtkEchoNode>() << 14 << 8 << words({0, 400, 60, 1, 5000, 50, 60})
            << words({1, 10000, 90, 0, 20000, 200, 0});
        QTest::newRow("notch howling") << maker<AtkNotchHowlingNode>() << 17 << 11
            << hex("00000000 00000040 0000a0c1 0a000000 0000c841")
            << hex("01000000 00004041 00000000 64000000 00002041");
        QTest::newRow("point sound 360td") << maker<AtkPointSound360TDNode>() << 18 << 12 << words({0, 0, 100})
            << words({1, 360, 160});
        QTest::newRow("noise gate") << maker<AtkNoiseGateNode>() << 19 << 13
            << hex("00000000 2c010000 05000000 449ffeff 00000000")
            << hex("01000000 dc050000 01000000 0a00ffff 00000020");
        QTest::newRow("voice changer") << maker<AtkVoiceChangerNode>() << 21 << 15 << words({0, 2, 56, 90})
            << words({1, 8, 250, 40});
        QTest::newRow("auto tune") << maker<AtkAutoTuneNode>() << 22 << 16 << words({0, 0}) << words({1, 7});
        QTest::newRow("virtual bass") << maker<AtkVirtualBassNode>() << 23 << 17 << words({0, 56, 1, 100})
            << words({1, 100, 0, 30});
        QTest::newRow("virtual bass classic") << maker<AtkVirtualBassClassicNode>() << 24 << 18
            << words({0, 56, 100}) << words({1, 0, 5000});
        // The maker argument tells the two pass rows apart: 1 gives the defaults 20000 and a final
        // 1, 0 gives 20 and a final 0. Both share type 25 and kind 19.
        QTest::newRow("low pass") << maker<AtkLowHighPassNode>(1) << 25 << 19 << words({0, 20000, 1, 1})
            << words({1, 300, 6, 1});
        QTest::newRow("high pass") << maker<AtkLowHighPassNode>(0) << 25 << 19 << words({0, 20, 1, 0})
            << words({1, 8000, 2, 0});
        QTest::newRow("surround effect") << maker<AtkSurroundEffectNode>() << 28 << 22
            << words({0, 2, 0, 3100, 70, 128}) << words({1, 32, 800, 0, 128, 0});
        QTest::newRow("channel swap") << maker<AtkChannelSwapNode>(2) << 30 << 24 << words({0}) << words({1});
        // Bypass, track kind, reverb kind, then the rest in table order.
        QTest::newRow("point 360tf") << maker<AtkPoint360TfNode>() << 34 << 28
            << words({0, 0, 2, 50, 40, 60, 0, 130}) << words({1, 1, 3, 100, 80, 0, 360, 200});
        QTest::newRow("harmonic exciter") << maker<AtkHarmonicExciterNode>() << 35 << 29
            << words({0, 100, 20000, 50, 100, 0}) << words({1, 0, 0, 200, 0, 2});
    }

    // Checks identity first, then the byte layout. "other" stays loaded while the short and the
    // empty block are refused, so a load that stopped halfway would be visible against it.
    void kinds()
    {
        QFETCH(Maker, make);
        QFETCH(int, typeId);
        QFETCH(int, kindId);
        QFETCH(QByteArray, defaults);
        QFETCH(QByteArray, other);
        Graph g;
        const Made made = make(g.ctx.get());
        AtkTableParam* param = made.param;
        QVERIFY(param);
        QCOMPARE(made.node->typeId(), typeId);
        // Every kind here is 16-bit stereo in and out (the channel swap row is made with width 2).
        QCOMPARE(made.node->inputCount(), 1);
        QCOMPARE(made.node->outputCount(), 1);
        QCOMPARE(made.node->inputFormat(0), kFormatS16);
        QCOMPARE(made.node->outputFormat(0), kFormatS16);
        QCOMPARE(param->kindId(), kindId);
        QCOMPARE(param->node(), made.node.get());
        QCOMPARE(param->context(), g.ctx.get());
        // For these kinds the table-driven set is reached through made.param; param() on the same
        // node stays null.
        QVERIFY(!made.node->param());
        ValueGroup* group = param->valueGroup();
        QCOMPARE(group->registry(), g.ctx->valueRegistry());

        // Group id 0 until the node gives it its own.
        QCOMPARE(group->id(), 0);
        made.node->setGroupId(0x1234);
        QCOMPARE(made.node->groupId(), 0x1234);
        QCOMPARE(group->id(), 0x1234);

        // Comparing sizes first reports a wrong field width as such. The spaced hex form below
        // keeps a content mismatch readable byte by byte.
        QCOMPARE(group->toBytes().size(), defaults.size());
        QCOMPARE(group->toBytes().toHex(' '), defaults.toHex(' '));

        // Round trip.
        QVERIFY(group->fromBytes(other));
        QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));

        // A block one byte short is refused and changes nothing.
        QVERIFY(!group->fromBytes(defaults.left(defaults.size() - 1)));
        QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));
        QVERIFY(!group->fromBytes(QByteArray()));
        QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));

        QVERIFY(group->fromBytes(defaults));
        QCOMPARE(group->toBytes().toHex(' '), defaults.toHex(' '));
    }

    // Reuses the kinds table, though the test fetches just "make". Each kind listed there must
    // therefore keep its bypass in field 0 as an IntValue, since the test casts that field without
    // a check.
    void bypassMarksTheNodeAndRecoloursItsItem_data() { kinds_data(); }
    void bypassMarksTheNodeAndRecoloursItsItem()
    {
        QFETCH(Maker, make);
        Graph g;
        const Made made = make(g.ctx.get());
        FakeItem item;
        made.node->setItem(&item);
        auto* bypass = static_cast<IntValue*>(made.param->field(0));
        QVERIFY(!made.param->isBypassed());

        bypass->setValue(1);
        QVERIFY(made.param->isBypassed());
        QCOMPARE(item.fill, QColor(246, 246, 246));
        QCOMPARE(item.border, QColor(184, 184, 184));

        bypass->setValue(0);
        QVERIFY(!made.param->isBypassed());
        QCOMPARE(item.fill, QColor(237, 245, 255));
        QCOMPARE(item.border, QColor(151, 195, 255));

        // Bypassed by value, grey only with bit 0.
        bypass->setValue(2);
        QVERIFY(made.param->isBypassed());
        QCOMPARE(item.fill, QColor(237, 245, 255));
        // Three changes, three calls: attaching the item sent none, and going from 0 to 2
        // recolours although the colours stay the same.
        QCOMPARE(item.calls, 3);
    }

    // Field 2 defaults to 1, so clearing it turns the block from {0, 56, 1, 100} into {0, 56, 0,
    // 100}. The change must reach the block but not the item.
    void otherCheckBoxesLeaveTheColoursAlone()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkVirtualBassNode>();
        FakeItem item;
        node->setItem(&item);
        auto* boost = static_cast<IntValue*>(node->parameterSet()->field(2));
        boost->setValue(0);
        QCOMPARE(node->parameterSet()->valueGroup()->toBytes(), words({0, 56, 0, 100}));
        QCOMPARE(item.calls, 0);
        QVERIFY(!node->parameterSet()->isBypassed());
    }

    // The bypass has no item to report to here. It must still take effect, without touching the
    // missing item.
    void aNodeWithoutItemChangesNoColours()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkEchoNode>();
        static_cast<IntValue*>(node->parameterSet()->field(0))->setValue(1);
        QVERIFY(node->parameterSet()->isBypassed());
    }

    // The labels are computed while the table is filled; rangeLabels() just compares them. A whole
    // real limit prints without decimals, -50.0 as "-50", while -90.3 keeps its digit, and an
    // empty unit adds nothing after the bracket.
    void rangeLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int ms") << rangeLabel(1, 30000, "ms") << "range (1~30000)ms";
        QTest::newRow("real dB") << rangeLabel(-50.0, 15.0, "dB") << "range (-50~15)dB";
        QTest::newRow("real with decimals") << rangeLabel(-90.3, 0.0, "dB") << "range (-90.3~0)dB";
        QTest::newRow("no unit") << rangeLabel(0, 200, "") << "range (0~200)";
    }
    void rangeLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(label, expected);
    }

    // Views are made on demand by buildViews(), and a second call must add none: the count stays
    // at 8, one per value. Row order and block order differ, so an index for field() follows the
    // rows while toBytes() follows the block layout.
    void rowsAreBuiltOnceInTableOrder()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkPoint360TfNode>();
        AtkTableParam* param = node->parameterSet();
        const size_t viewsBefore = g.ctx->valueRegistry()->views().size();
        // No views until an editor is first shown.
        QCOMPARE(viewsBefore, size_t(0));
        for (Value* v : param->valueGroup()->values())
            QVERIFY(!v->view());
        param->buildViews();
        const size_t views = g.ctx->valueRegistry()->views().size();
        QCOMPARE(views, size_t(8));
        param->buildViews();
        QCOMPARE(g.ctx->valueRegistry()->views().size(), views);
        QCOMPARE(gridTexts(param->editorWidget(), 0),
                 (QStringList{"bypass", "reverb kind", "track kind", "reverbance", "dampingval", "wetgain", "angle",
                              "volume"}));
        // Five texts for eight rows: bypass and the two kind rows have no range text in column 2.
        QCOMPARE(gridTexts(param->editorWidget(), 2),
                 (QStringList{"range (0~100)", "range (0~80)", "range (0~100)", "range (0~360)", "range (0~200)"}));

        // The reverb row's code lands in the third word, the track's in the second.
        static_cast<IntValue*>(param->field(1))->setValue(3);
        static_cast<IntValue*>(param->field(2))->setValue(1);
        QCOMPARE(param->valueGroup()->toBytes(), words({0, 1, 3, 50, 40, 60, 0, 130}));
    }

    void realRowsShowTheirRangeAndUnit()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkNotchHowlingNode>();
        node->parameterSet()->buildViews();
        QCOMPARE(gridTexts(node->parameterSet()->editorWidget(), 2),
                 (QStringList{"range (0.3~12)", "range (-25~0)dB", "range (5~100)ms", "range (10~35)dB"}));
    }

    // The threshold is stored in thousandths and the gain in units of 1/2^30. So -65.1 becomes
    // -65100, and 0.7 * 1073741824 = 751619276.8 becomes 751619277, where truncation would give
    // 751619276.
    void noiseGateFixedPointRoundsToNearest_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("gain");
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("-65.1 dB, 0.7") << -65.1 << 0.7 << words({-65100, 751619277});
        QTest::newRow("-64.6 dB, 1.0") << -64.6 << 1.0 << words({-64600, 1073741824});
        QTest::newRow("-32.3 dB, 0.5") << -32.3 << 0.5 << words({-32300, 536870912});
        QTest::newRow("-90.3 dB, 0") << -90.3 << 0.0 << words({-90300, 0});
    }
    void noiseGateFixedPointRoundsToNearest()
    {
        QFETCH(double, threshold);
        QFETCH(double, gain);
        QFETCH(QByteArray, fields);
        Graph g;
        auto node = g.ctx->createNode<AtkNoiseGateNode>();
        AtkTableParam* param = node->parameterSet();
        static_cast<DoubleValue*>(param->field(3))->setValue(threshold);
        static_cast<DoubleValue*>(param->field(4))->setValue(gain);
        // Skips the three four-byte fields in front of the threshold (3 * 4 = 12), which leaves
        // the two fixed-point words.
        QCOMPARE(param->valueGroup()->toBytes().mid(12).toHex(' '), fields.toHex(' '));
    }

    // Runs the conversion the other way: -65526 / 1000 = -65.526 and -1073741824 / 2^30 = -1.0.
    // QCOMPARE on doubles is approximate, so the exact check is the byte comparison at the end.
    void noiseGateReadsBackWithoutDrift()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkNoiseGateNode>();
        ValueGroup* group = node->parameterSet()->valueGroup();
        const QByteArray block = words({0, 300, 5, -65526, -1073741824});
        QVERIFY(group->fromBytes(block));
        QCOMPARE(static_cast<DoubleValue*>(node->parameterSet()->field(3))->value(), -65.526);
        QCOMPARE(static_cast<DoubleValue*>(node->parameterSet()->field(4))->value(), -1.0);
        // Out of the row's range, taken and written back unchanged.
        QCOMPARE(group->toBytes().toHex(' '), block.toHex(' '));
    }

    // Width 2 gives 16-bit ports and width 4 gives 32-bit ones. Width 3 is still reported by
    // bitWidth() but leaves both ports at kFormatDefault.
    void channelSwapPortsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<AtkSampleFormat>("format");
        QTest::newRow("16-bit") << 2 << kFormatS16;
        QTest::newRow("32-bit") << 4 << kFormatS32;
        QTest::newRow("width 3 keeps the default") << 3 << kFormatDefault;
    }
    void channelSwapPortsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(AtkSampleFormat, format);
        Graph g;
        auto node = g.ctx->createNode<AtkChannelSwapNode>(width);
        QCOMPARE(node->bitWidth(), width);
        QCOMPARE(node->inputFormat(0), format);
        QCOMPARE(node->outputFormat(0), format);
        // An echo node made in the same context after the swap node must keep its 16-bit ports
        // whatever the width was. Its output buffer is looked at after init() has succeeded.
        auto echo = g.ctx->createNode<AtkEchoNode>();
        QCOMPARE(echo->inputFormat(0), kFormatS16);
        QCOMPARE(echo->outputFormat(0), kFormatS16);
        QVERIFY(echo->init());
        QCOMPARE(echo->outputBuffer(0)->size, 2048);
    }

    // With the channel held open, a change stays in pendingCommands(), where it can be inspected.
    // buildViews() is not called, so the write has to come from the value and not from a widget.
    void aChangeWithNoViewsQueuesOneBlockWrite()
    {
        CtrlTestModel model;
        model.openAndHold(DeviceChannel::kAudioToolkit);
        Graph g(&model);
        auto node = g.ctx->createNode<AtkEchoNode>();
        node->setGroupId(0x2345);
        // Taken after setGroupId(), so anything queued up to that point is left out and the
        // comparison isolates the field change.
        const size_t before = model.pendingCommands().size();
        static_cast<IntValue*>(node->parameterSet()->field(1))->setValue(500);
        const auto pending = model.pendingCommands();
        // Group id 0x2345 appears as 45 23 00 00, low byte first, followed by the sequence number
        // 5. The block then carries the whole set, not just the changed 500.
        QCOMPARE(pending.size(), before + 1);
        // Group id, the mode's sequence number, then the block.
        QCOMPARE(payloadOf(pending.back().cmd).toHex(' '),
                 (hex("45230000 05000000") + words({0, 500, 60, 1, 5000, 50, 60})).toHex(' '));
        QCOMPARE(pending.back().cmd->channel(), DeviceChannel::kAudioToolkit);

        // A second change replaces the pending write of the same group.
        static_cast<IntValue*>(node->parameterSet()->field(2))->setValue(10);
        QCOMPARE(model.pendingCommands().size(), before + 1);
        // mid(8) drops the group id and the sequence number, four bytes each. The replacing write
        // holds 500 as well as 10, so the first change is not lost with its own write.
        QCOMPARE(payloadOf(model.pendingCommands().back().cmd).mid(8), words({0, 500, 10, 1, 5000, 50, 60}));
    }

    // The test stores no version at first, so the set reports a default EQVer. As the set exists
    // before the new version is stored, a copy taken at construction would fail the second
    // comparison.
    void theChannelVersionIsReadWhenAsked()
    {
        CtrlTestModel model;
        model.setCurrentChannel(DeviceChannel::kAudioToolkit);
        Graph g(&model);
        auto node = g.ctx->createNode<AtkEchoNode>();
        QCOMPARE(node->parameterSet()->channelVersion(), EQVer());
        // A configuration loaded later replaces the version; the set sees the new one.
        model.versions()[DeviceChannel::kAudioToolkit] = EQVer{1, 0, 0, 3};
        QCOMPARE(node->parameterSet()->channelVersion(), (EQVer{1, 0, 0, 3}));
    }

    // This test opens no channel on the model. Checking both the queue and the sink rules out a
    // write that waits as well as one that went straight out.
    void nothingIsSentWhileClosed()
    {
        CtrlTestModel model;
        Graph g(&model);
        auto node = g.ctx->createNode<AtkDelaypNode>();
        static_cast<IntValue*>(node->parameterSet()->field(1))->setValue(20);
        QVERIFY(model.pendingCommands().empty());
        QVERIFY(model.sink().pushed.empty());
    }

    // The graph stays alive throughout, so reg remains valid after the node is gone. The inner
    // scope also drops the test's own shared_ptr once removeNode() has run. QPointer turns null
    // when its widget is deleted, which is how the end of the editor is observed. The 18 values
    // match the 18 words of the reverb row in kinds_data().
    void destroyingTheNodeTakesItsValuesOutOfTheMode()
    {
        Graph g;
        ValueRegistry* reg = g.ctx->valueRegistry();
        QPointer<QWidget> editor;
        {
            auto node = g.ctx->createNode<AtkReverbNode>();
            node->parameterSet()->buildViews();
            editor = node->parameterSet()->editorWidget();
            QCOMPARE(reg->groups().size(), size_t(1));
            QCOMPARE(reg->values().size(), size_t(18));
            g.ctx->removeNode(node);
        }
        QVERIFY(reg->groups().empty());
        QVERIFY(reg->values().empty());
        QVERIFY(reg->views().empty());
        QVERIFY(editor.isNull());
    }

    // Reverses the usual order: the graph goes at the end of the inner scope and the node
    // afterwards. There is no assertion; the test passes when the node's destruction runs through
    // with the registry already gone.
    void aNodeMayOutliveItsGraph()
    {
        std::shared_ptr<AtkEchoNode> node;
        {
            Graph g;
            node = g.ctx->createNode<AtkEchoNode>();
        }
        // The mode is gone; the set lets go of nothing it no longer has.
        node.reset();
    }
};

// The parameter editors are widgets, so the runner has to create a full application object. The
// .moc file is included below because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestAtkParams)
#include "tst_atk_params.moc"
