/*
 * Builds one node per table row inside a fresh graph and checks its type id, its ports and
 * formats, and whether it registers a value group. The ports are compared as one short text, so a
 * wrong count and a wrong format fail the same check. The rows run through type ids 1 to 36, with
 * 32 used by two classes. Each row ends by releasing the node and expecting an empty registry.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "support/AtkParamFixture.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace atk;
using namespace atkfixture;

namespace {

QString formatName(const AtkSampleFormat& f)
{
    if (f == kFormatS16)
        return "16";
    if (f == kFormatS32)
        return "32";
    if (f == kFormatDefault)
        return "d";
    // An unknown format becomes "?", which no row expects, so it fails the comparison instead of
    // passing for another.
    return "?";
}

// "inputs>outputs", each port's format: 16, 32 or d (the default {2, 1, 0}).
QString ports(const AtkNode& node)
{
    // A side without ports joins to an empty string: a source gives ">16" and a sink "16>".
    QStringList in, out;
    for (int i = 0; i < node.inputCount(); ++i)
        in << formatName(node.inputFormat(i));
    for (int i = 0; i < node.outputCount(); ++i)
        out << formatName(node.outputFormat(i));
    return in.join(',') + '>' + out.join(',');
}

} // namespace

class TestAtkKinds : public QObject
{
    Q_OBJECT
private slots:
    void everyKind_data()
    {
        // A row stores a maker rather than a node, because the node needs the context of the graph
        // that everyKind() builds for that row.
        QTest::addColumn<NodeMaker>("maker");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<bool>("hasParams");
        QTest::newRow("Source") << make<AtkSourceNode>() << 1 << ">16" << false;
        QTest::newRow("Sink") << make<AtkSinkNode>() << 2 << "16>" << false;
        QTest::newRow("EQ 16") << make<AtkEQNode>(2, 10, false) << 3 << "16>32" << true;
        QTest::newRow("DRC") << make<AtkDRCNode>() << 4 << "32>32" << true;
        QTest::newRow("CrossOver 3") << make<AtkCrossOverNode>(3) << 5 << "32>32,32,32" << true;
        // Width 4 gives 32-bit ports, and the 3 is the number of inputs.
        QTest::newRow("MergeBand 4x3") << make<AtkMergeBandNode>(4, 3) << 6 << "32,32,32>32" << false;
        QTest::newRow("Clip") << make<AtkClipNode>() << 7 << "32>16" << false;
        QTest::newRow("Ext") << make<AtkExtNode>() << 8 << "16>32" << false;
        QTest::newRow("Reverb") << make<AtkReverbNode>() << 9 << "16>16" << true;
        QTest::newRow("Duplication 2x2") << make<AtkDuplicationNode>(2, 2) << 10 << "16>16,16" << false;
        QTest::newRow("Delayp") << make<AtkDelaypNode>() << 11 << "16>16" << true;
        QTest::newRow("PlateReverb") << make<AtkPlateReverbNode>() << 12 << "16>16" << true;
        QTest::newRow("FilterReverb") << make<AtkFilterReverbNode>() << 13 << "16>16" << true;
        QTest::newRow("Echo") << make<AtkEchoNode>() << 14 << "16>16" << true;
        // The two inputs differ here, 16-bit first and then 32-bit, so port order matters in the
        // text.
        QTest::newRow("DynamicEQ") << make<AtkDynamicEQNode>(2) << 15 << "16,32>32" << true;
        QTest::newRow("HowlingPitchShift") << make<AtkHowlingPitchShiftNode>() << 16 << "16>16" << true;
        QTest::newRow("NotchHowling") << make<AtkNotchHowlingNode>() << 17 << "16>16" << true;
        QTest::newRow("PointSound360TD") << make<AtkPointSound360TDNode>() << 18 << "16>16" << true;
        QTest::newRow("NoiseGate") << make<AtkNoiseGateNode>() << 19 << "16>16" << true;
        QTest::newRow("Gain 4") << make<AtkGainNode>(4) << 20 << "32>32" << true;
        QTest::newRow("VoiceChanger") << make<AtkVoiceChangerNode>() << 21 << "16>16" << true;
        QTest::newRow("AutoTune") << make<AtkAutoTuneNode>() << 22 << "16>16" << true;
        QTest::newRow("VirtualBass") << make<AtkVirtualBassNode>() << 23 << "16>16" << true;
        QTest::newRow("VirtualBassClassic") << make<AtkVirtualBassClassicNode>() << 24 << "16>16" << true;
        QTest::newRow("LowHighPass") << make<AtkLowHighPassNode>(1) << 25 << "16>16" << true;
        // Width 2 for the three inputs and width 4 for the output give "16,16,16>32".
        QTest::newRow("Mixer 2,4 x3") << make<AtkMixerNode>(2, 4, 3) << 26 << "16,16,16>32" << true;
        QTest::newRow("TunningEQ 2") << make<AtkTunningEQNode>(2) << 27 << "16>16" << true;
        QTest::newRow("SurroundEffect") << make<AtkSurroundEffectNode>() << 28 << "16>16" << true;
        // Both sides keep the default format here, which prints as d.
        QTest::newRow("SplitGain 3") << make<AtkSplitGainNode>(3) << 29 << "d>d" << true;
        QTest::newRow("ChannelSwap 4") << make<AtkChannelSwapNode>(4) << 30 << "32>32" << true;
        QTest::newRow("DacPga") << make<AtkDacPgaNode>(1) << 31 << "16>16" << true;
        // This and the next row share type id 32, so the id alone does not name the class.
        QTest::newRow("AdcPga") << make<AtkAdcPgaNode>() << 32 << "16>16" << true;
        QTest::newRow("AdcPga2") << make<AtkAdcPga2Node>() << 32 << "16>16" << true;
        QTest::newRow("SteroMix 3") << make<AtkSteroMixNode>(3) << 33 << "32>32" << true;
        QTest::newRow("Point360Tf") << make<AtkPoint360TfNode>() << 34 << "16>16" << true;
        QTest::newRow("HarmonicExciter") << make<AtkHarmonicExciterNode>() << 35 << "16>16" << true;
        QTest::newRow("DynamicEQPro") << make<AtkDynamicEQProNode>(4) << 36 << "16>32" << true;
    }

    void everyKind()
    {
        QFETCH(NodeMaker, maker);
        QFETCH(int, typeId);
        QFETCH(QString, ports);
        QFETCH(bool, hasParams);
        Graph g;
        std::shared_ptr<AtkNode> node = maker(g.ctx.get());
        QVERIFY(node);
        QCOMPARE(node->typeId(), typeId);
        // The fetched variable ports hides the function of that name, so the call needs the ::
        // prefix.
        QCOMPARE(::ports(*node), ports);
        QCOMPARE(g.ctx->nodes().size(), size_t(1));
        // Every kind with a parameter set puts its group into the mode.
        QCOMPARE(g.mode->registry()->groups().size(), size_t(hasParams ? 1 : 0));
        // The context and the local pointer both hold the node, so both must let go before the
        // registry is checked. For rows without parameters the registry was empty before as well.
        g.ctx->removeNode(node);
        node.reset();
        QVERIFY(g.mode->registry()->groups().empty());
    }
};

QTEST_MAIN(TestAtkKinds)
#include "tst_atk_kinds.moc"
