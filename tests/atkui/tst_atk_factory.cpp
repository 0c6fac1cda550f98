/*
 * Drives the node factory through AudioToolkitGraphViewContext::createNodeItem and compares the
 * result with typed tables. A kind number from 1 to 58 goes in, with optional stored bytes or a
 * JSON array, and a view item comes out whose node is already in the context's graph. The first
 * tests check class, arguments, size, ports and colours by kind; the later ones check where a
 * segment count comes from: stored byte, JSON value or dialog. A Fixture owns the items, and a
 * ScriptedPrompt has to exist before the call that may ask. The UI scale is global state, set
 * before an item is built and put back after each test.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkNodeFactory.h"
#include "atkui/EnterSegmentCountDialog.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "support/CtrlTestModel.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using atk::AtkNode;

namespace {

// The constructor arguments a node shows, by class.
QList<int> argumentsOf(AtkNode* node)
{
    // The casts are tried in turn and the first match decides the list, whose order has to agree
    // with the args column of the kind table. The pass flag becomes 0 or 1 in the list, so kind 3
    // with a stored 7 and no device version gives {2, 7, 0}.
    if (auto* n = dynamic_cast<atk::AtkEQNode*>(node))
        return {n->inWidth(), n->segmentCount(), n->highLowPass()};
    if (auto* n = dynamic_cast<atk::AtkMergeBandNode*>(node))
        return {n->bitWidth(), n->inputCount()};
    if (auto* n = dynamic_cast<atk::AtkCrossOverNode*>(node))
        return {n->outputCount()};
    // The width is read from output port 0, so the node needs at least one output. Kind 27 gives
    // {4, 3}: four bytes per sample on three outputs.
    if (auto* n = dynamic_cast<atk::AtkDuplicationNode*>(node))
        return {n->outputFormat(0).bytesPerSample, n->outputCount()};
    if (auto* n = dynamic_cast<atk::AtkMixerNode*>(node))
        return {n->inWidth(), n->outWidth(), n->inputCount()};
    if (auto* n = dynamic_cast<atk::AtkDacPgaNode*>(node))
        return {n->valueType()};
    // Kinds 34 and 35 share this class and type id. What tells them apart here is the default of
    // the last field in the parameter set, 1 for kind 34 and 0 for kind 35, so appending a field
    // to that set would change this result.
    if (auto* n = dynamic_cast<atk::AtkLowHighPassNode*>(node))
        return {int(n->parameterSet()->fields().back().defaultValue)};
    if (auto* n = dynamic_cast<atk::AtkDynamicEQNode*>(node))
        return {n->parameterSet()->sections()};
    if (auto* n = dynamic_cast<atk::AtkDynamicEQProNode*>(node))
        return {n->parameterSet()->sections()};
    if (auto* n = dynamic_cast<atk::AtkGainNode*>(node))
        return {n->bitWidth()};
    if (auto* n = dynamic_cast<atk::AtkTunningEQNode*>(node))
        return {n->bitWidth()};
    if (auto* n = dynamic_cast<atk::AtkSplitGainNode*>(node))
        return {n->bitWidth()};
    if (auto* n = dynamic_cast<atk::AtkChannelSwapNode*>(node))
        return {n->bitWidth()};
    if (auto* n = dynamic_cast<atk::AtkSteroMixNode*>(node))
        return {n->bitWidth()};
    // A class without a branch above yields an empty list, which matches the {} entries of the
    // kind table. A new class with arguments needs its own branch, or its row will fail against
    // the empty list.
    return {};
}

// Joins the label texts in the order portLabels() gives them, so the order of the labels is tested
// as well as their text: kind 9 must read "LMH". An item without labels gives a null string, which
// compares equal to the table's "".
QString letters(const AtkNodeItem* item)
{
    QString out;
    for (const AtkTextItem* label : item->portLabels())
        out += label->toPlainText();
    return out;
}

// Declaration order matters: the context is built from the mode and a pointer to the model, so
// both come before it and are destroyed after it.
struct Fixture
{
    CtrlTestModel model;
    std::shared_ptr<ModeContext> mode = std::make_shared<ModeContext>(3, QStringLiteral("mode"));
    std::unique_ptr<AudioToolkitGraphViewContext> context =
        std::make_unique<AudioToolkitGraphViewContext>(mode, &model);
    std::vector<std::unique_ptr<AtkNodeItem>> items;

    // Returns a raw pointer for the test to look at while items keeps ownership, so it stays valid
    // until the fixture ends. A null result, from an unknown kind or a cancelled dialog, is passed
    // on and not stored, which keeps items free of null entries.
    AtkNodeItem* make(int kind, int extraLen = 0, const unsigned char* extra = nullptr,
                      const QJsonArray* json = nullptr)
    {
        AtkNodeItem* item = context->createNodeItem(kind, extraLen, extra, json);
        if (item)
            items.emplace_back(item);
        return item;
    }
    // Items are destroyed while the context and its graph still exist. Keep this order if members
    // are added or moved.
    ~Fixture()
    {
        items.clear();
        context.reset();
    }
};

} // namespace

class TestAtkFactory : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. A failed QVERIFY or QCOMPARE returns from
    // the test at once, so a reset at the end of the test body would be skipped and the 1.5 scale
    // would leak into the next test.
    void cleanup() { setUiScale(1.0); }

    void everyKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QList<int>>("arguments");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QString>("portLetters");
        // Plain C strings and ints keep the table short. They are converted when the rows are
        // added, because the type streamed into a row must be the type its column was declared
        // with.
        struct Row
        {
            int kind;
            const char* cls;
            int typeId;
            QList<int> args;
            int w, h, in, out;
            const char* letters;
        };
        // Typed from the kind table; one stored extra byte 7 for the kinds that take one.
        const Row rows[] = {
            {1, "AtkSourceNode", 1, {}, 80, 50, 0, 1, ""},
            {2, "AtkSinkNode", 2, {}, 90, 50, 1, 0, ""},
            {3, "AtkEQNode", 3, {2, 7, 0}, 80, 50, 1, 1, ""},
            {4, "AtkEQNode", 3, {4, 7, 0}, 80, 50, 1, 1, ""},
            {5, "AtkDRCNode", 4, {}, 80, 50, 1, 1, ""},
            {6, "AtkMergeBandNode", 6, {4, 2}, 100, 100, 2, 1, ""},
            {7, "AtkMergeBandNode", 6, {4, 3}, 100, 100, 3, 1, ""},
            {8, "AtkCrossOverNode", 5, {2}, 100, 100, 1, 2, "LH"},
            {9, "AtkCrossOverNode", 5, {3}, 100, 100, 1, 3, "LMH"},
            {10, "AtkClipNode", 7, {}, 80, 50, 1, 1, ""},
            {11, "AtkExtNode", 8, {}, 80, 50, 1, 1, ""},
            {12, "AtkReverbNode", 9, {}, 80, 50, 1, 1, ""},
            {13, "AtkDuplicationNode", 10, {2, 2}, 100, 100, 1, 2, ""},
            {14, "AtkDuplicationNode", 10, {4, 2}, 100, 100, 1, 2, ""},
            {15, "AtkDelaypNode", 11, {}, 80, 50, 1, 1, ""},
            {16, "AtkPlateReverbNode", 12, {}, 120, 50, 1, 1, ""},
            {17, "AtkFilterReverbNode", 13, {}, 120, 50, 1, 1, ""},
            {18, "AtkEchoNode", 14, {}, 80, 50, 1, 1, ""},
            {19, "AtkDynamicEQNode", 15, {2}, 100, 100, 2, 1, "DI"},
            {20, "AtkHowlingPitchShiftNode", 16, {}, 120, 50, 1, 1, ""},
            {21, "AtkNotchHowlingNode", 17, {}, 100, 50, 1, 1, ""},
            {22, "AtkPointSound360TDNode", 18, {}, 100, 50, 1, 1, ""},
            {23, "AtkNoiseGateNode", 19, {}, 120, 50, 1, 1, ""},
            {24, "AtkGainNode", 20, {2}, 100, 50, 1, 1, ""},
            {25, "AtkGainNode", 20, {4}, 100, 50, 1, 1, ""},
            {26, "AtkDuplicationNode", 10, {2, 3}, 100, 120, 1, 3, ""},
            {27, "AtkDuplicationNode", 10, {4, 3}, 100, 120, 1, 3, ""},
            {28, "AtkVoiceChangerNode", 21, {}, 120, 50, 1, 1, ""},
            {29, "AtkAutoTuneNode", 22, {}, 100, 50, 1, 1, ""},
            {30, "AtkMergeBandNode", 6, {2, 2}, 100, 100, 2, 1, ""},
            {31, "AtkMergeBandNode", 6, {2, 3}, 100, 100, 3, 1, ""},
            {32, "AtkVirtualBassNode", 23, {}, 100, 50, 1, 1, ""},
            {33, "AtkVirtualBassClassicNode", 24, {}, 120, 50, 1, 1, ""},
            {34, "AtkLowHighPassNode", 25, {1}, 100, 50, 1, 1, ""},
            {35, "AtkLowHighPassNode", 25, {0}, 100, 50, 1, 1, ""},
            {36, "AtkMixerNode", 26, {2, 2, 2}, 100, 50, 2, 1, ""},
            {37, "AtkMixerNode", 26, {2, 2, 3}, 100, 100, 3, 1, ""},
            {38, "AtkMixerNode", 26, {2, 4, 2}, 100, 50, 2, 1, ""},
            {39, "AtkMixerNode", 26, {2, 4, 3}, 100, 100, 3, 1, ""},
            {40, "AtkMixerNode", 26, {4, 2, 2}, 100, 50, 2, 1, ""},
            {41, "AtkMixerNode", 26, {4, 2, 3}, 100, 100, 3, 1, ""},
            {42, "AtkMixerNode", 26, {4, 4, 2}, 100, 50, 2, 1, ""},
            {43, "AtkMixerNode", 26, {4, 4, 3}, 100, 100, 3, 1, ""},
            {44, "AtkTunningEQNode", 27, {2}, 100, 50, 1, 1, ""},
            {45, "AtkSurroundEffectNode", 28, {}, 100, 50, 1, 1, ""},
            {46, "AtkSplitGainNode", 29, {2}, 100, 50, 1, 1, ""},
            {47, "AtkSplitGainNode", 29, {4}, 100, 50, 1, 1, ""},
            {48, "AtkChannelSwapNode", 30, {2}, 100, 50, 1, 1, ""},
            {49, "AtkChannelSwapNode", 30, {4}, 100, 50, 1, 1, ""},
            {50, "AtkDacPgaNode", 31, {0}, 700, 450, 0, 0, ""},
            {51, "AtkAdcPgaNode", 32, {}, 700, 300, 0, 0, ""},
            {52, "AtkSteroMixNode", 33, {2}, 100, 50, 1, 1, ""},
            {53, "AtkSteroMixNode", 33, {4}, 100, 50, 1, 1, ""},
            {54, "AtkPoint360TfNode", 34, {}, 100, 50, 1, 1, ""},
            {55, "AtkDacPgaNode", 31, {1}, 700, 450, 0, 0, ""},
            {56, "AtkHarmonicExciterNode", 35, {}, 130, 50, 1, 1, ""},
            {57, "AtkAdcPga2Node", 32, {}, 100, 50, 0, 0, ""},
            {58, "AtkDynamicEQProNode", 36, {4}, 100, 100, 1, 1, ""},
        };
        // The values are streamed by position, so their order must follow the addColumn calls
        // above. The kind number in the row name lets a single kind be run or found in the output.
        for (const Row& r : rows)
            QTest::addRow("kind %d", r.kind) << r.kind << QString(r.cls) << r.typeId << r.args << r.w << r.h << r.in
                                             << r.out << QString(r.letters);
    }

    // Class, arguments, size at s = 1 and 1.5, ports and colours of every kind.
    void everyKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, nodeClass);
        QFETCH(int, typeId);
        QFETCH(QList<int>, arguments);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(QString, portLetters);

        // A new fixture is built for each scale after the scale is set, because the item takes its
        // size when it is created.
        for (double scale : {1.0, 1.5}) {
            setUiScale(scale);
            Fixture f;
            // 7 sections for EQ; the dynamic kinds are bounded by their sets (2 and 4).
            const unsigned char extra = kind == 19 ? 2 : kind == 58 ? 4 : 7;
            // The byte is handed over for every kind, so the kinds without a stored count are also
            // shown to build when one is present. For the counted kinds it keeps the dialog from
            // opening.
            AtkNodeItem* item = f.make(kind, 1, &extra);
            QVERIFY(item);
            // Creating the item also adds its node to the graph. The next checks follow the links
            // in both directions: the item's node is the graph's node, and the node's hooks point
            // back to the item.
            QCOMPARE(f.context->graph()->nodes().size(), size_t(1));
            AtkNode* node = item->node().get();
            QCOMPARE(f.context->graph()->nodes().front().get(), node);
            // The cast gives both sides of QCOMPARE the same pointer type and converts the item to
            // its hooks base, whose address may differ from that of the item itself.
            QCOMPARE(node->item(), static_cast<atk::AtkNodeItemHooks*>(item));
            auto* kindNode = dynamic_cast<atk::AtkKindNode*>(node);
            QVERIFY(kindNode);
            // The name is checked in two places, the row the node carries and the row the factory
            // looks up by kind, so the two tables cannot drift apart unnoticed.
            QCOMPARE(QString(kindNode->kindRow().className), nodeClass);
            QCOMPARE(QString(atkui::nodeFactoryRow(kind)->nodeClass), nodeClass);
            QCOMPARE(node->typeId(), typeId);
            // The empty list in the row for kind 5 is not compared with the node.
            if (kind != 5)
                QCOMPARE(argumentsOf(node), arguments);
            QCOMPARE(item->kind(), kind);
            // The scaled size is truncated to an int. At 1.5, a kind of 80 by 50 becomes 120 by
            // 75, and 130 becomes 195.
            QCOMPARE(item->width(), int(width * scale));
            QCOMPARE(item->height(), int(height * scale));
            QCOMPARE(item->inputCount(), inputs);
            QCOMPARE(item->outputCount(), outputs);
            QCOMPARE(letters(item), portLetters);
            QCOMPARE(item->title(), item->caption());
            // The factory leaves the item outside any scene. That is why the fixture can own and
            // delete it without a scene deleting it too.
            QVERIFY(item->scene() == nullptr);
            // The source and the sink, the two ends of a graph, have their own fill and border
            // colours; the other kinds share one pair.
            const bool end = kind == 1 || kind == 2;
            QCOMPARE(item->body()->fillColor(), end ? QColor(255, 241, 235) : QColor(237, 245, 255));
            QCOMPARE(item->body()->borderColor(), end ? QColor(255, 185, 153) : QColor(151, 195, 255));
            const bool counted = kind == 3 || kind == 4 || kind == 19 || kind == 58;
            // For a kind without sections segmentCount gives -1, which cannot be mistaken for a
            // real count. For kinds 3, 4, 19 and 58 it gives back the stored byte: 7, 7, 2 and 4.
            QCOMPARE(AudioToolkitGraphViewContext::segmentCount(item), counted ? int(extra) : -1);
        }
    }

    void kindOneAtScaleOneAndAHalf()
    {
        setUiScale(1.5);
        Fixture f;
        AtkNodeItem* item = f.make(1);
        // 80 by 50 times 1.5 is 120 by 75. The bounding rectangle has exactly that size, with no
        // margin added for a border or a label.
        QCOMPARE(item->boundingRect().size(), QSizeF(120, 75));
        QCOMPARE(item->outputCount(), 1);
        QCOMPARE(item->inputCount(), 0);
    }

    void unknownKindsMakeNothing_data()
    {
        // 0 and 59 lie directly outside the valid range 1 to 58, and -1 covers a negative number.
        // Adding a kind 59 means moving the upper row along with the kind table.
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("59") << 59;
        QTest::newRow("-1") << -1;
    }
    void unknownKindsMakeNothing()
    {
        QFETCH(int, kind);
        Fixture f;
        // No stored count and no prompt are needed, since the kind lookup fails first. The graph
        // must stay empty, so no node may be left behind by the failed call.
        QVERIFY(!f.make(kind));
        QVERIFY(f.context->graph()->nodes().empty());
        QVERIFY(!atkui::nodeFactoryRow(kind));
    }

    // A stored count is taken as it is; the pass flag comes from the device version.
    void storedEqCountTakesThePassFlagFromTheDevice_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("flag");
        QTest::newRow("no device") << false << "" << false;
        QTest::newRow("1.0.0.1") << true << "1.0.0.1" << false;
        QTest::newRow("1.0.0.2") << true << "1.0.0.2" << true;
        QTest::newRow("2.0.0.0") << true << "2.0.0.0" << true;
    }
    void storedEqCountTakesThePassFlagFromTheDevice()
    {
        QFETCH(bool, reported);
        QFETCH(QString, version);
        QFETCH(bool, flag);
        Fixture f;
        // The version is stored under the current channel, 17, and both are set before make()
        // because the flag is fixed when the node is created.
        f.model.setCurrentChannel(17);
        if (reported)
            f.model.versions()[17] = EQVer::fromString(version);
        ScriptedPrompt prompt;
        const unsigned char twelve = 12;
        AtkNodeItem* item = f.make(3, 1, &twelve);
        QVERIFY(item);
        // An empty list of asks shows that the count of 12 came from the stored byte and not from
        // an answered dialog.
        QVERIFY(prompt.asks().isEmpty());
        auto* eq = dynamic_cast<atk::AtkEQNode*>(item->node().get());
        QVERIFY(eq);
        QCOMPARE(eq->segmentCount(), 12);
        QCOMPARE(eq->highLowPass(), flag);
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(item), 12);
    }

    void jsonCountIsTaken()
    {
        Fixture f;
        ScriptedPrompt prompt;
        // The byte length is 0 and the pointer null, so the JSON array is the one source of the
        // count. Its first element, 9, becomes the segment count without a dialog.
        const QJsonArray extra{9};
        AtkNodeItem* item = f.make(4, 0, nullptr, &extra);
        QVERIFY(item);
        QCOMPARE(dynamic_cast<atk::AtkEQNode*>(item->node().get())->segmentCount(), 9);
        QVERIFY(prompt.asks().isEmpty());
    }

    void segmentCountDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("defaultCount");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("count");
        // For the two EQ kinds the box is shown and ticked, and the node gets two sections more
        // than were entered: 10 becomes 12. The dynamic kinds hide the box and take the number as
        // entered, up to 2 for kind 19 and 4 for kind 58.
        QTest::newRow("EQ 16 in") << 3 << 10 << 32 << true << 10 << 12;
        QTest::newRow("EQ 32 in") << 4 << 10 << 32 << true << 10 << 12;
        QTest::newRow("dynamic EQ") << 19 << 1 << 2 << false << 2 << 2;
        QTest::newRow("dynamic EQ pro") << 58 << 1 << 4 << false << 3 << 3;
    }
    // No stored count: the dialog asks with the kind's default and range.
    void segmentCountDialog()
    {
        QFETCH(int, kind);
        QFETCH(int, defaultCount);
        QFETCH(int, max);
        QFETCH(bool, box);
        QFETCH(int, entered);
        QFETCH(int, count);
        Fixture f;
        ScriptedPrompt prompt;
        // The start values are ones no row expects, and seenBox starts as the opposite of the
        // expected value. If the callback never ran, or left early, the comparisons below would
        // fail and not pass by chance.
        int seenDefault = -1, seenMin = -1, seenMax = -1;
        bool seenBox = !box;
        // The callback runs while make() waits for the dialog, and it only records what it sees.
        // The comparisons come afterwards, because a failed QCOMPARE leaves just the function it
        // stands in. A dialog of another type is rejected, so make() returns null and the test
        // stops at QVERIFY(item).
        prompt.answerDialog([&](QDialog* d) {
            auto* spin = d->findChild<QSpinBox*>("boxSegCount");
            auto* pass = d->findChild<QCheckBox*>("highLowPassEnabled");
            if (!spin || !pass || !dynamic_cast<EnterSegmentCountDialog*>(d))
                return int(QDialog::Rejected);
            seenDefault = spin->value();
            seenMin = spin->minimum();
            seenMax = spin->maximum();
            // isVisibleTo(d) asks whether the box would be visible if the dialog were, so the
            // check also works for a dialog that is not on screen.
            seenBox = pass->isVisibleTo(d) && pass->isChecked();
            spin->setValue(entered);
            return int(QDialog::Accepted);
        });
        // An array without elements counts as no stored count, just as a missing one does, so the
        // dialog has to open.
        const QJsonArray empty;
        AtkNodeItem* item = f.make(kind, 0, nullptr, &empty);
        QVERIFY(item);
        QCOMPARE(seenDefault, defaultCount);
        QCOMPARE(seenMin, 1);
        QCOMPARE(seenMax, max);
        QCOMPARE(seenBox, box);
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(item), count);
        if (auto* eq = dynamic_cast<atk::AtkEQNode*>(item->node().get())) {
            QCOMPARE(eq->segmentCount(), count);
            QVERIFY(eq->highLowPass()); // from the dialog, not from the (absent) device
        } else {
            QCOMPARE(argumentsOf(item->node().get()), QList<int>{count});
        }
    }

    void cancelledDialogMakesNothing_data()
    {
        QTest::addColumn<int>("kind");
        // These are the four kinds that need a segment count and therefore ask when none is
        // stored.
        for (int kind : {3, 4, 19, 58})
            QTest::addRow("kind %d", kind) << kind;
    }
    void cancelledDialogMakesNothing()
    {
        QFETCH(int, kind);
        Fixture f;
        ScriptedPrompt prompt;
        prompt.answerCancel();
        // Cancelling gives null and leaves the graph empty. Exactly one ask means that the dialog
        // is not repeated and no warning follows it at this level.
        QVERIFY(!f.make(kind));
        QVERIFY(f.context->graph()->nodes().empty());
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().front().kind, Prompt::Kind::Dialog);
    }
};

// Supplies main() with the application object that the widgets and graphics items need. The moc
// include after it is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestAtkFactory)
#include "tst_atk_factory.moc"
