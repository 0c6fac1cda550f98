/*
 * Exercises the editors that toolkit nodes open: which dialog appears, what it offers, and how it
 * is torn down. A case creates a node in a graph, calls showEditor() and inspects the dialog,
 * reached through the node or by searching the top-level widgets. The value group in the mode's
 * registry links the two sides, as the dialog edits that group and lists its presets and saved
 * cases. Nodes, dialogs and groups have separate lifetimes, so the last test destroys them in
 * different orders and checks that nothing is left over.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeEditor.h"
#include "atk/AtkNodeItemHooks.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkNodeParamEditDialog.h"
#include "comm/DeviceChannels.h"
#include "eq/CurveView.h"
#include "eq/EQEditDialog.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <functional>
#include <memory>

using namespace atk;
using namespace atkfixture;

namespace {

// Supplies a fixed title that differs from every node name used here, so a window title shows
// which of the two it came from.
class TitleItem : public AtkNodeItemHooks
{
public:
    void setColor(const QColor&, const QColor&) override {}
    QString shownTitle() const override { return "item title"; }
};

// The one group of a graph holding a single node with a parameter set.
ValueGroup* onlyGroup(const Graph& g)
{
    const auto& groups = g.mode->registry()->groups();
    // Null for no group as well as for several, so a check on the result also catches a node that
    // registers a second group.
    return groups.size() == 1 ? groups.front().get() : nullptr;
}

QStringList boxTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Entries the user can pick, in box order. A box with another kind of model yields an empty list,
// because the loop condition tests the cast result first.
QStringList enabledTexts(QComboBox* box)
{
    QStringList texts;
    auto* m = qobject_cast<QStandardItemModel*>(box->model());
    for (int i = 0; m && i < m->rowCount(); ++i)
        if (m->item(i)->isEnabled())
            texts << m->item(i)->text();
    return texts;
}

// Takes the concrete node type so that dialog() is called on it directly. The result is null when
// the node opens some other kind of dialog, and callers use it unchecked, so pass only nodes with
// a parameter dialog.
template <class NodeT>
AtkNodeParamEditDialog* shown(NodeT* node)
{
    node->showEditor();
    return qobject_cast<AtkNodeParamEditDialog*>(node->dialog());
}

} // namespace

// The widgets here are really shown, so the tests need a platform that can create windows.
class TestAtkEditors : public QObject
{
    Q_OBJECT
private slots:
    // These two nodes have nothing to edit: showEditor() raises one information message each. They
    // are built without a graph, and the prompt is set up first so that it catches both messages.
    void clipAndExtInform()
    {
        ScriptedPrompt prompt;
        AtkClipNode clip;
        clip.showEditor();
        AtkExtNode ext;
        ext.showEditor();
        QCOMPARE(prompt.asks().size(), 2);
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Information);
        QCOMPARE(prompt.asks().at(0).title, QString("Information"));
        QCOMPARE(prompt.asks().at(0).text, QString("bit-width convert, 32bit to 16bit (with saturation)"));
        QCOMPARE(prompt.asks().at(1).text, QString("bit-width convert, 16bit extend to 32bit"));
    }

    void perKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("help");
        // The preset names expected in the snapshot box, compared letter by letter and in order.
        // Their spelling is part of what is checked, so keep it in step with the box and do not
        // tidy it.
        QTest::addColumn<QStringList>("presets");
        // Whether a case saved in the group before the dialog opens is listed in its snapshot box.
        // The two-band CrossOver and HarmonicExciter rows expect it to be absent.
        QTest::addColumn<bool>("casesLoaded");
        // The kind travels through the table as an int and is cast back to the enum in the test.
        auto k = [](AtkNodeKind x) { return int(x); };
        QTest::newRow("DRC") << k(AtkNodeKind::DRC) << "DRC.pdf"
                             << QStringList{"limiter -10db(WDRC)", "limiter -10db(DRC)", "compressor -10db@2:1(WDRC)",
                                            "compressor -10db@2:1(DRC)", "limiter -10db(WDRC24)",
                                            "limiter -10db(DRC24)", "compressor -10db@2:1(WDRC24)",
                                            "compressor -10db@2:1(DRC24)"}
                             << true;
        QTest::newRow("CrossOver 2") << k(AtkNodeKind::CrossOver) << "CrossOver_twoband.pdf" << QStringList() << false;
        QTest::newRow("DynamicEQ") << k(AtkNodeKind::DynamicEQ) << "Dynamic_EQ.pdf" << QStringList() << true;
        QTest::newRow("DynamicEQPro") << k(AtkNodeKind::DynamicEQPro) << "" << QStringList() << true;
        QTest::newRow("Echo") << k(AtkNodeKind::Echo) << "Echo.pdf" << QStringList() << true;
        QTest::newRow("HarmonicExciter") << k(AtkNodeKind::HarmonicExciter) << "HarmonicExciter.pdf" << QStringList()
                                         << false;
        QTest::newRow("HowlingPitchShift") << k(AtkNodeKind::HowlingPitchShift) << "FrequencyShift.pdf"
                                           << QStringList() << true;
        QTest::newRow("NoiseGate") << k(AtkNodeKind::NoiseGate) << "Noisegate.pdf" << QStringList() << true;
        QTest::newRow("NotchHowling") << k(AtkNodeKind::NotchHowling) << "HowlingSuppress.pdf" << QStringList() << true;
        QTest::newRow("PlateReverb") << k(AtkNodeKind::PlateReverb) << "Plate_reverb.pdf"
                                     << QStringList{"preverb0", "preverb1", "preverb2", "preverb3"} << true;
        QTest::newRow("Point360Tf") << k(AtkNodeKind::Point360Tf) << "Point360TF.pdf"
                                    << QStringList{"effect0", "effect1", "effect2"} << true;
        QTest::newRow("SteroMix") << k(AtkNodeKind::SteroMix) << "SteroMix.pdf" << QStringList() << true;
        QTest::newRow("SurroundEffect") << k(AtkNodeKind::SurroundEffect) << ""
                                        << QStringList{"surEffect1", "surEffect2", "surEffect3", "surEffect4",
                                                       "surEffect5", "surEffect6"}
                                        << true;
        QTest::newRow("VirtualBass") << k(AtkNodeKind::VirtualBass) << "VirtualBass.pdf" << QStringList() << true;
        QTest::newRow("VoiceChanger") << k(AtkNodeKind::VoiceChanger) << "VoiceChanger.pdf"
                                      << QStringList{"children", "male", "monster", "femail0", "femail1", "femail2",
                                                     "duck", "minions", "robort", "aspirateaspirated", "melody",
                                                     "modulated"}
                                      << true;
        QTest::newRow("Reverb") << k(AtkNodeKind::Reverb) << "" << QStringList() << true;
        QTest::newRow("Gain") << k(AtkNodeKind::Gain) << "" << QStringList() << true;
    }

    void perKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, help);
        QFETCH(QStringList, presets);
        QFETCH(bool, casesLoaded);
        Graph g;
        std::shared_ptr<AtkNode> node;
        switch (AtkNodeKind(kind)) {
        case AtkNodeKind::DRC: node = g.ctx->createNode<AtkDRCNode>(); break;
        case AtkNodeKind::CrossOver: node = g.ctx->createNode<AtkCrossOverNode>(2); break;
        case AtkNodeKind::DynamicEQ: node = g.ctx->createNode<AtkDynamicEQNode>(1); break;
        case AtkNodeKind::DynamicEQPro: node = g.ctx->createNode<AtkDynamicEQProNode>(2); break;
        case AtkNodeKind::Echo: node = g.ctx->createNode<AtkEchoNode>(); break;
        case AtkNodeKind::HarmonicExciter: node = g.ctx->createNode<AtkHarmonicExciterNode>(); break;
        case AtkNodeKind::HowlingPitchShift: node = g.ctx->createNode<AtkHowlingPitchShiftNode>(); break;
        case AtkNodeKind::NoiseGate: node = g.ctx->createNode<AtkNoiseGateNode>(); break;
        case AtkNodeKind::NotchHowling: node = g.ctx->createNode<AtkNotchHowlingNode>(); break;
        case AtkNodeKind::PlateReverb: node = g.ctx->createNode<AtkPlateReverbNode>(); break;
        case AtkNodeKind::Point360Tf: node = g.ctx->createNode<AtkPoint360TfNode>(); break;
        case AtkNodeKind::SteroMix: node = g.ctx->createNode<AtkSteroMixNode>(2); break;
        case AtkNodeKind::SurroundEffect: node = g.ctx->createNode<AtkSurroundEffectNode>(); break;
        case AtkNodeKind::VirtualBass: node = g.ctx->createNode<AtkVirtualBassNode>(); break;
        case AtkNodeKind::VoiceChanger: node = g.ctx->createNode<AtkVoiceChangerNode>(); break;
        case AtkNodeKind::Reverb: node = g.ctx->createNode<AtkReverbNode>(); break;
        // The Gain row arrives here. So would a new row whose kind has no case above, and it would
        // then test a Gain node under another name.
        default: node = g.ctx->createNode<AtkGainNode>(2); break;
        }
        QVERIFY(node);
        TitleItem item;
        // Attached before the first show, because the dialog takes its opening title from the
        // item.
        node->setItem(&item);
        node->setName("before"); // no dialog yet: nothing to retitle
        QVERIFY(onlyGroup(g));
        // Saved before the dialog exists, since the test is about what the dialog loads when it is
        // made. The box shows the name with a star in front, as "*mine".
        QVERIFY(onlyGroup(g)->addCase("mine", onlyGroup(g)->toBytes()));
        QVERIFY(!node->editorWidget()); // not an embedded kind
        node->showEditor();
        // Find the dialog among the top-level widgets: the one whose group is the node's.
        AtkNodeParamEditDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<AtkNodeParamEditDialog*>(w))
                if (candidate->group() == onlyGroup(g))
                    d = candidate;
        QVERIFY(d);
        QVERIFY(d->isVisible());
        // The item's title wins over the name "before" set earlier. A rename while the dialog
        // exists goes straight to the window title, as the "renamed" check below shows.
        QCOMPARE(d->windowTitle(), QString("item title"));
        QCOMPARE(d->helpDocument(), help);
        const QStringList texts = boxTexts(d->snapshot()->boxSnaps());
        // The empty case is handled apart because first() must not be called on an empty list.
        const int first = presets.isEmpty() ? -1 : texts.indexOf(presets.first());
        if (!presets.isEmpty()) {
            QVERIFY2(first >= 0, qPrintable(texts.join('|')));
            // Taking a slice from the first preset demands an unbroken run in the given order;
            // other entries may stand before or after it.
            QCOMPARE(texts.mid(first, presets.size()), presets);
        }
        QCOMPARE(texts.contains("*mine"), casesLoaded);
        if (casesLoaded && !presets.isEmpty())
            QVERIFY(texts.indexOf("*mine") > first); // presets come before the cases
        node->setName("renamed");
        QCOMPARE(d->windowTitle(), QString("renamed"));
        // Every later show presents the same dialog.
        d->hide();
        // d is still the pointer found earlier, so its becoming visible again proves that no
        // second dialog was made in its place.
        node->showEditor();
        QVERIFY(d->isVisible());
        // The item is declared after the node and so destroyed before it; the node must not keep
        // the pointer.
        node->setItem(nullptr);
    }

    void sizes()
    {
        Graph g;
        auto drc = g.ctx->createNode<AtkDRCNode>();
        AtkNodeParamEditDialog* d = shown(drc.get());
        QCOMPARE(d->size(), QSize(1001, 650));
        auto dyn = g.ctx->createNode<AtkDynamicEQNode>(2);
        QCOMPARE(shown(dyn.get())->size(), QSize(850, 520));
        auto pro = g.ctx->createNode<AtkDynamicEQProNode>(1);
        AtkNodeParamEditDialog* p = shown(pro.get());
        QCOMPARE(p->height(), 570);
        // The height is applied on each show, not just on creation: shrunk to 300, the dialog is
        // back at 570 after the next showEditor().
        p->resize(p->width(), 300);
        pro->showEditor();
        QCOMPARE(p->height(), 570);
        auto cross3 = g.ctx->createNode<AtkCrossOverNode>(3);
        // The help document depends on the band count: two bands name one in the table above,
        // three bands give none.
        QCOMPARE(shown(cross3.get())->helpDocument(), QString());
    }

    void embeddedKinds_data()
    {
        QTest::addColumn<NodeMaker>("maker");
        // A row stores a maker rather than a node, because a node needs a graph and each row gets
        // a fresh one when the test runs.
        QTest::newRow("DacPga 0") << make<AtkDacPgaNode>(0);
        QTest::newRow("DacPga 1") << make<AtkDacPgaNode>(1);
        QTest::newRow("AdcPga") << make<AtkAdcPgaNode>();
        QTest::newRow("AdcPga2") << make<AtkAdcPga2Node>();
    }

    void embeddedKinds()
    {
        QFETCH(NodeMaker, maker);
        Graph g;
        std::shared_ptr<AtkNode> node = maker(g.ctx.get());
        // For these kinds the dialog is meant to be placed inside another widget, so it stays
        // hidden and is fetched with editorWidget(), which returns null for the ordinary kinds.
        node->showEditor(); // makes the dialog, does not present it
        auto* d = qobject_cast<AtkNodeParamEditDialog*>(node->editorWidget());
        QVERIFY(d);
        QVERIFY(!d->isVisible());
        // isVisible() would be false for any child of a hidden dialog. isVisibleTo() asks whether
        // the button would appear if the dialog were shown, so it detects a button hidden on its
        // own.
        QVERIFY(!d->closeButton()->isVisibleTo(d));
        node->showEditor();
        // A second call must neither replace the dialog nor bring it up as a window.
        QCOMPARE(node->editorWidget(), static_cast<QWidget*>(d));
        QVERIFY(!d->isVisible());
    }

    void drcPresetFilter_data()
    {
        QTest::addColumn<EQVer>("version");
        QTest::addColumn<int>("type");
        // True when the 24-bit presets are enabled and the plain ones disabled, false for the
        // reverse.
        QTest::addColumn<bool>("wideEnabled");
        QTest::addColumn<bool>("follows");
        QTest::newRow("0.0.0.0") << EQVer{} << 1 << false << false;
        QTest::newRow("1.0.0.2, type 1") << EQVer{1, 0, 0, 2} << 1 << false << false;
        QTest::newRow("1.0.0.2, type 3") << EQVer{1, 0, 0, 2} << 3 << false << false;
        QTest::newRow("1.0.0.3, type 2") << EQVer{1, 0, 0, 3} << 2 << true << true;
        QTest::newRow("1.0.0.1, type 3") << EQVer{1, 0, 0, 1} << 3 << true << true;
    }

    void drcPresetFilter()
    {
        QFETCH(EQVer, version);
        QFETCH(int, type);
        QFETCH(bool, wideEnabled);
        QFETCH(bool, follows);
        // Declared before the graph, which holds its address, so that it also outlives the graph.
        CtrlTestModel model;
        model.setCurrentChannel(DeviceChannel::kAudioToolkit);
        model.versions()[DeviceChannel::kAudioToolkit] = version;
        Graph g(&model);
        auto node = g.ctx->createNode<AtkDRCNode>();
        // Set before the dialog opens, so the first check covers the filter's starting state and
        // the second one its reaction to a change.
        static_cast<IntValue*>(node->parameterSet()->field(AtkNodeWDRCParam::DrcType))->setValue(type);
        AtkNodeParamEditDialog* d = shown(node.get());
        const QStringList plain{"limiter -10db(WDRC)", "limiter -10db(DRC)", "compressor -10db@2:1(WDRC)",
                                "compressor -10db@2:1(DRC)"};
        const QStringList wide{"limiter -10db(WDRC24)", "limiter -10db(DRC24)", "compressor -10db@2:1(WDRC24)",
                               "compressor -10db@2:1(DRC24)"};
        QComboBox* box = d->snapshot()->boxSnaps();
        // The two sets must be exact opposites: with wideOn, every wide preset is enabled and
        // every plain one disabled. One entry in the wrong state fails the check. The box is read
        // anew on each call, so the same lambda serves before and after the change.
        auto check = [&](bool wideOn) {
            const QStringList on = enabledTexts(box);
            for (const QString& t : plain)
                if (on.contains(t) == wideOn)
                    return false;
            for (const QString& t : wide)
                if (on.contains(t) != wideOn)
                    return false;
            return true;
        };
        QVERIFY(check(wideEnabled));
        // Changing the type swaps the sets only where the filter follows it.
        static_cast<IntValue*>(node->parameterSet()->field(AtkNodeWDRCParam::DrcType))->setValue(wideEnabled ? 1 : 3);
        QVERIFY(check(follows ? !wideEnabled : wideEnabled));
    }

    void eqOpensItsEqDialog()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkEQNode>(2, 10, false);
        TitleItem item;
        node->setItem(&item);
        node->showEditor();
        // The EQ node has its own dialog class, so shown(), which casts to the parameter dialog,
        // would return null here.
        auto* d = qobject_cast<EQEditDialog*>(node->dialog());
        QVERIFY(d);
        QCOMPARE(d->channel(), DeviceChannel::kAudioToolkit);
        QCOMPARE(d->windowTitle(), QString("item title"));
        // The same object and not an equal copy: edits in the dialog act directly on the node's
        // curve.
        QCOMPARE(d->curve(), node->parameterSet()->curve());
        QVERIFY(d->isVisible());
        // Detached before the local item is destroyed, as the node outlives it.
        node->setItem(nullptr);
    }

    // Every node with its editor open goes cleanly: the node first, or its dialog first.
    void destroyingNodesWithTheirEditors_data()
    {
        QTest::addColumn<NodeMaker>("maker");
        QTest::addColumn<bool>("dialogFirst");
        QTest::addColumn<bool>("graphFirst");
        // Each kind is paired with a maker and run in three orders of destruction. A new node kind
        // needs one entry here to be covered by all three.
        const QList<QPair<const char*, NodeMaker>> makers = {
            {"EQ", make<AtkEQNode>(4, 12, true)}, {"DRC", make<AtkDRCNode>()},
            {"CrossOver", make<AtkCrossOverNode>(3)}, {"Reverb", make<AtkReverbNode>()},
            {"Delayp", make<AtkDelaypNode>()}, {"PlateReverb", make<AtkPlateReverbNode>()},
            {"FilterReverb", make<AtkFilterReverbNode>()}, {"Echo", make<AtkEchoNode>()},
            {"DynamicEQ", make<AtkDynamicEQNode>(2)}, {"HowlingPitchShift", make<AtkHowlingPitchShiftNode>()},
            {"NotchHowling", make<AtkNotchHowlingNode>()}, {"PointSound360TD", make<AtkPointSound360TDNode>()},
            {"NoiseGate", make<AtkNoiseGateNode>()}, {"Gain", make<AtkGainNode>(2)},
            {"VoiceChanger", make<AtkVoiceChangerNode>()}, {"AutoTune", make<AtkAutoTuneNode>()},
            {"VirtualBass", make<AtkVirtualBassNode>()}, {"VirtualBassClassic", make<AtkVirtualBassClassicNode>()},
            {"LowHighPass", make<AtkLowHighPassNode>(0)}, {"Mixer", make<AtkMixerNode>(2, 2, 3)},
            {"TunningEQ", make<AtkTunningEQNode>(2)}, {"SurroundEffect", make<AtkSurroundEffectNode>()},
            {"SplitGain", make<AtkSplitGainNode>(4)}, {"ChannelSwap", make<AtkChannelSwapNode>(2)},
            {"DacPga", make<AtkDacPgaNode>(0)}, {"AdcPga", make<AtkAdcPgaNode>()}, {"AdcPga2", make<AtkAdcPga2Node>()},
            {"SteroMix", make<AtkSteroMixNode>(4)}, {"Point360Tf", make<AtkPoint360TfNode>()},
            {"HarmonicExciter", make<AtkHarmonicExciterNode>()}, {"DynamicEQPro", make<AtkDynamicEQProNode>(4)},
        };
        for (const auto& m : makers) {
            QTest::newRow(qPrintable(QString("%1, node first").arg(m.first))) << m.second << false << false;
            QTest::newRow(qPrintable(QString("%1, dialog first").arg(m.first))) << m.second << true << false;
            QTest::newRow(qPrintable(QString("%1, graph first").arg(m.first))) << m.second << false << true;
        }
    }

    void destroyingNodesWithTheirEditors()
    {
        QFETCH(NodeMaker, maker);
        QFETCH(bool, dialogFirst);
        QFETCH(bool, graphFirst);
        Graph g;
        std::shared_ptr<AtkNode> node = maker(g.ctx.get());
        node->showEditor();
        QWidget* editor = node->editorWidget();
        // A QPointer turns null by itself when the widget is deleted, which is how the end of the
        // test can tell that the dialog is gone without touching freed memory.
        QPointer<QWidget> dialog = editor;
        // Ordinary kinds return no editor widget, so the visible top-level dialog is taken. That
        // finds the right one because every row ends by checking that its own dialog no longer
        // exists.
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(w) && w->isVisible())
                    dialog = w;
        }
        QVERIFY(dialog);
        // The node is still alive here, so it has to notice the loss; otherwise its own
        // destruction would delete the dialog a second time.
        if (dialogFirst)
            delete dialog.data();
        // The context gives up the node, but the local shared pointer keeps it alive until the
        // reset below.
        g.ctx->removeNode(node);
        if (graphFirst) {
            // The graph and its mode go while the node (held by its item) lives on.
            g.ctx.reset();
            g.mode.reset();
            // Last reference to the node. Its destructor now has to remove the dialog with neither
            // a context nor a mode left to call on.
            node.reset();
            QVERIFY(dialog.isNull());
            // The registry check at the end reads g.mode, which is null on this path.
            return;
        }
        node.reset();
        QVERIFY(dialog.isNull());
        // The node's value group must leave the registry with it, since a group left behind would
        // belong to a node that no longer exists.
        QVERIFY(g.mode->registry()->groups().empty());
    }
};

// The QApplication created here is also what the searches through topLevelWidgets() rely on.
QTEST_MAIN(TestAtkEditors)
#include "tst_atk_editors.moc"
